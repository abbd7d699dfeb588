#pragma once

#include "notify/push_message.h"
#include "notify/push_url.h"

#include <atomic>

namespace spotmira {

// Publishes messages to an MQTT broker with libmosquitto, blocking on the calling thread:
// connects (TLS for mqtts://, checked against the system's certificates, or those
// SSL_CERT_FILE names), publishes each message with QoS 1 and waits for the broker's
// acknowledgements, then disconnects. Never longer than `timeoutSeconds`; `cancelled` ends it
// within a tenth of a second. Empty when every message was acknowledged, else why not (the
// broker's refusal, the library's error text); the password is never part of it.
QString publishMqtt(const PushUrl &url, const QList<MqttMessage> &messages, int timeoutSeconds,
                    const std::atomic_bool *cancelled);

} // namespace spotmira
