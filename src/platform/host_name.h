#pragma once

#include <QString>

namespace spotmira {

// The computer's name; empty when it cannot be read.
QString computerName();

} // namespace spotmira
