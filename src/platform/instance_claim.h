#pragma once

#include <QString>

#include <memory>

namespace spotmira {

// The instance number a running copy holds for its whole run. Every number has a lock file in
// the folder of the copies' shared settings; a copy holds an exclusive flock(2) on its
// number's file until it ends, so that the kernel lets only one copy have a number at a time
// and frees it even when a copy dies. Copies started at the same moment count each other
// alike; each then takes the counted number, or below it the highest one free, or above it
// the lowest one free: N copies started together get 1 to N.
class InstanceClaim {
public:
    InstanceClaim() = default;
    // `counted`: the running copies of `programName` this one counted, itself included;
    // 0 (the process list could not be read) claims nothing and gives 0.
    InstanceClaim(const QString &folder, const QString &programName, int counted);
    ~InstanceClaim();
    InstanceClaim(const InstanceClaim &) = delete;
    InstanceClaim &operator=(const InstanceClaim &) = delete;

    // The number claimed; when no lock file could be made (or every number is taken), the
    // counted number, unclaimed.
    int number() const { return m_number; }
    bool isHeld() const { return m_fd >= 0; }
    // Why no number could be claimed; empty when one is held or none was asked for.
    QString failure() const { return m_failure; }

    // The claim of this process for `programName` in `folder`: a process is one copy, so
    // every window it makes while a claim lives shares that claim and its number.
    static std::shared_ptr<const InstanceClaim>
    forThisProcess(const QString &folder, const QString &programName, int counted);

    // The lock file of `number`.
    static QString lockFile(const QString &folder, const QString &programName, int number);

private:
    bool tryClaim(const QString &folder, const QString &programName, int number);

    int m_fd = -1;
    int m_number = 0;
    QString m_failure;
};

} // namespace spotmira
