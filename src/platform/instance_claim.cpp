#include "platform/instance_claim.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace spotmira {

namespace {

// Far more copies than anyone runs: the search for a free number ends there.
constexpr int MaxInstances = 1000;

} // namespace

QString InstanceClaim::lockFile(const QString &folder, const QString &programName, int number)
{
    return QDir(folder).filePath(
        QStringLiteral("%1-instance-%2.lock").arg(programName).arg(number));
}

InstanceClaim::InstanceClaim(const QString &folder, const QString &programName, int counted)
    : m_number(counted)
{
    if (counted <= 0)
        return;
    if (!QDir().mkpath(folder)) {
        m_failure = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return;
    }
    // The lowest number free among the copies that share this folder: copies of other
    // settings folders (a test's, another user's) take numbers of their own.
    for (int number = 1; number <= MaxInstances && m_failure.isEmpty(); ++number) {
        if (tryClaim(folder, programName, number))
            return;
    }
    // A lock file that cannot be made: the count serves, unclaimed, as it did before.
    m_number = counted;
    if (m_failure.isEmpty())
        m_failure = QStringLiteral("every instance number up to %1 is taken").arg(MaxInstances);
}

std::shared_ptr<const InstanceClaim>
InstanceClaim::forThisProcess(const QString &folder, const QString &programName, int counted)
{
    static std::mutex mutex;
    static QHash<QString, std::weak_ptr<const InstanceClaim>> claims;
    const std::lock_guard lock(mutex);
    const QString key = lockFile(folder, programName, 0);
    if (auto held = claims.value(key).lock())
        return held;
    auto claim = std::make_shared<const InstanceClaim>(folder, programName, counted);
    claims.insert(key, claim);
    return claim;
}

InstanceClaim::~InstanceClaim()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InstanceClaim::tryClaim(const QString &folder, const QString &programName, int number)
{
    const QByteArray path = QFile::encodeName(lockFile(folder, programName, number));
    // Close-on-exec: a program started for the user must not inherit, and so keep, the lock.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // No other number's file will fare better: the search ends with the reason.
    if (fd < 0) {
        m_failure = QStringLiteral("%1: %2").arg(QFile::decodeName(path),
                                                 QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_number = number;
    m_failure.clear();
    return true;
}

} // namespace spotmira
