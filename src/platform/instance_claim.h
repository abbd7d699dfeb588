#pragma once

#include <QString>

#include <memory>

namespace spotmira {

// The instance number a running copy holds for its whole run. Every number has a lock file in
// the folder of the copies' shared settings; a copy holds an exclusive flock(2) on its
// number's file until it ends, so that the kernel lets only one copy have a number at a time
// and frees it even when a copy dies. Each copy takes the lowest number free in its folder:
// N copies started together get 1 to N, and a copy started beside copies 2 and 3 takes 1.
// Copies whose settings live in other folders do not take each other's numbers.
class InstanceClaim {
public:
    InstanceClaim() = default;
    // `counted`: the running copies of `programName` this one counted, itself included; it is
    // the number when no lock can be had. 0 (the process list could not be read) claims
    // nothing and gives 0.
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
