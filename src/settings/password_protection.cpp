#include "settings/password_protection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace spotmira {

const QLatin1String PasswordProtection::Marker("SPMPROT1:");

namespace {

constexpr int KeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
const QByteArray AssociatedData("Spotmira SMTP password");

struct CipherContext {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

// Creates the key file 0600; an existing one is left alone.
bool createKeyFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QByteArray key(KeySize, '\0');
    if (RAND_bytes(bytes(key), KeySize) != 1)
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return errno == EEXIST;
    const bool written = ::write(fd, key.constData(), KeySize) == KeySize;
    ::close(fd);
    return written;
}

} // namespace

PasswordProtection::PasswordProtection(QString keyFile) : m_keyFile(std::move(keyFile)) {}

bool PasswordProtection::isProtected(const QString &stored)
{
    return stored.startsWith(Marker);
}

std::optional<QByteArray> PasswordProtection::key(bool create) const
{
    if (create && !QFile::exists(m_keyFile) && !createKeyFile(m_keyFile))
        return std::nullopt;
    struct stat info = {};
    const QByteArray path = QFile::encodeName(m_keyFile);
    if (::stat(path.constData(), &info) != 0)
        return std::nullopt;
    // A key that others can read protects nothing.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        qWarning().noquote() << "Password key file readable by others, not used:" << m_keyFile;
        return std::nullopt;
    }
    QFile file(m_keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray key = file.read(KeySize + 1);
    if (key.size() != KeySize)
        return std::nullopt;
    return key;
}

std::optional<QString> PasswordProtection::protect(const QString &password) const
{
    const auto secret = key(true);
    if (!secret)
        return std::nullopt;
    const QByteArray plain = password.toUtf8();
    QByteArray nonce(NonceSize, '\0');
    if (RAND_bytes(bytes(nonce), NonceSize) != 1)
        return std::nullopt;

    CipherContext c;
    QByteArray cipher(plain.size() + 16, '\0');
    QByteArray tag(TagSize, '\0');
    int length = 0;
    int total = 0;
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, bytes(*secret), bytes(nonce)) != 1 ||
        EVP_EncryptUpdate(c.ctx, nullptr, &length, bytes(AssociatedData),
                          int(AssociatedData.size())) != 1 ||
        EVP_EncryptUpdate(c.ctx, bytes(cipher), &length, bytes(plain), int(plain.size())) != 1)
        return std::nullopt;
    total = length;
    if (EVP_EncryptFinal_ex(c.ctx, bytes(cipher) + total, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, TagSize, tag.data()) != 1)
        return std::nullopt;
    cipher.truncate(total + length);
    return Marker + QString::fromLatin1((nonce + cipher + tag).toBase64());
}

std::optional<QString> PasswordProtection::reveal(const QString &stored) const
{
    if (!isProtected(stored))
        return stored;
    const QByteArray blob = QByteArray::fromBase64(stored.mid(Marker.size()).toLatin1());
    if (blob.size() < NonceSize + TagSize)
        return std::nullopt;
    const auto secret = key(false);
    if (!secret)
        return std::nullopt;
    const QByteArray nonce = blob.left(NonceSize);
    QByteArray tag = blob.right(TagSize);
    const QByteArray cipher = blob.mid(NonceSize, blob.size() - NonceSize - TagSize);

    CipherContext c;
    QByteArray plain(cipher.size() + 16, '\0');
    int length = 0;
    int total = 0;
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, bytes(*secret), bytes(nonce)) != 1 ||
        EVP_DecryptUpdate(c.ctx, nullptr, &length, bytes(AssociatedData),
                          int(AssociatedData.size())) != 1 ||
        EVP_DecryptUpdate(c.ctx, bytes(plain), &length, bytes(cipher), int(cipher.size())) != 1)
        return std::nullopt;
    total = length;
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(c.ctx, bytes(plain) + total, &length) != 1)
        return std::nullopt;
    plain.truncate(total + length);
    return QString::fromUtf8(plain);
}

} // namespace spotmira
