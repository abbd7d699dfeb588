/*
 * Encrypts a password for storage with AES-256-GCM, under a random key kept in a file of its own,
 * and decrypts it again. The stored text is Marker followed by the base64 of nonce, ciphertext and
 * tag, in that order. protect creates the key file when there is no usable one, while reveal just
 * reads it. Both return nothing on failure, and reveal hands back text without the marker
 * unchanged.
 */
#include "settings/password_protection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace spotmira {

const QLatin1String PasswordProtection::Marker("SPMPROT1:");

namespace {

// The key length of AES-256, the usual GCM nonce and a full tag, in bytes. The nonce and tag sizes
// are also how reveal cuts the stored bytes apart, so changing them makes earlier values
// unreadable.
constexpr int KeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
// Authenticated along with the password but not stored. Both directions must use the same text,
// and a changed one makes decryption of earlier values fail.
const QByteArray AssociatedData("Spotmira SMTP password");

// Frees the context on every early return. It must not be copied, as both copies would free the
// same context.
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

// Writes a fresh key into a file of its own beside `path` (0600 from the start) and only
// then puts it in place, so that a full disk leaves no empty or short key behind. With
// `replace` it goes over the file there; otherwise a key another copy made meanwhile wins.
bool writeKeyFile(const QString &path, bool replace)
{
    QDir().mkpath(QFileInfo(path).path());
    QByteArray key(KeySize, '\0');
    if (RAND_bytes(bytes(key), KeySize) != 1)
        return false;
    // mkstemp replaces the six X in place. Being in the directory of `path` keeps the file on the
    // same file system, which rename and link both need.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // A short write counts as a failure, and fsync comes before the file gets its final name.
    const bool written = ::write(fd, key.constData(), KeySize) == KeySize && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    const QByteArray target = QFile::encodeName(path);
    bool placed = false;
    if (written && closed) {
        // rename replaces the target in one step. link refuses an existing name; EEXIST then
        // counts as success, and the caller reads the key that is there.
        if (replace)
            placed = ::rename(temporary.constData(), target.constData()) == 0;
        else
            placed = ::link(temporary.constData(), target.constData()) == 0 || errno == EEXIST;
    }
    // After link the temporary name is a second name of the key and has to go; after a successful
    // rename it no longer exists.
    if (!replace || !placed)
        ::unlink(temporary.constData());
    return placed;
}

// key() may write a new key for Missing and Unusable. OpenToOthers is kept apart because that file
// holds a whole key, which stored passwords may depend on, so it is not replaced.
enum class KeyState { Usable, Missing, OpenToOthers, Unusable };

struct KeyRead {
    KeyState state = KeyState::Missing;
    QByteArray key;
};

KeyRead readKey(const QString &keyFile)
{
    struct stat info = {};
    const QByteArray path = QFile::encodeName(keyFile);
    if (::stat(path.constData(), &info) != 0)
        return {errno == ENOENT ? KeyState::Missing : KeyState::Unusable, {}};
    // No whole key there (whatever its mode): nothing was ever protected with it.
    if (info.st_size != KeySize)
        return {KeyState::Unusable, {}};
    // A key that others can read protects nothing.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        qWarning().noquote() << "Password key file readable by others, not used:" << keyFile;
        return {KeyState::OpenToOthers, {}};
    }
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return {KeyState::Unusable, {}};
    // Asks for one byte more than a key, so a file that has grown since stat gives 33 bytes and is
    // refused.
    const QByteArray key = file.read(KeySize + 1);
    if (key.size() != KeySize)
        return {KeyState::Unusable, {}};
    return {KeyState::Usable, key};
}

} // namespace

PasswordProtection::PasswordProtection(QString keyFile) : m_keyFile(std::move(keyFile)) {}

bool PasswordProtection::isProtected(const QString &stored)
{
    return stored.startsWith(Marker);
}

// The key lies apart from the settings, so settings copied without it hold passwords that cannot
// be revealed.
QString PasswordProtection::keyFileBeside(const QString &settingsFile)
{
    return QFileInfo(settingsFile).dir().filePath(QStringLiteral("Harnok.key"));
}

std::optional<QByteArray> PasswordProtection::key(bool create) const
{
    KeyRead read = readKey(m_keyFile);
    // An empty or short key (a write that failed before) never protected anything, so a
    // fresh one may take its place.
    const bool missing = read.state == KeyState::Missing;
    if (create && (missing || read.state == KeyState::Unusable)) {
        if (!writeKeyFile(m_keyFile, !missing))
            return std::nullopt;
        // Read back instead of taken from the writer, since the key in place may be one another
        // copy made.
        read = readKey(m_keyFile);
    }
    if (read.state != KeyState::Usable)
        return std::nullopt;
    return read.key;
}

std::optional<QString> PasswordProtection::protect(const QString &password) const
{
    const auto secret = key(true);
    if (!secret)
        return std::nullopt;
    const QByteArray plain = password.toUtf8();
    // A fresh nonce for each call: GCM loses its protection when one is repeated under the same
    // key. The same password therefore gives a different text each time.
    QByteArray nonce(NonceSize, '\0');
    if (RAND_bytes(bytes(nonce), NonceSize) != 1)
        return std::nullopt;

    CipherContext c;
    QByteArray cipher(plain.size() + 16, '\0');
    QByteArray tag(TagSize, '\0');
    int length = 0;
    int total = 0;
    // The order matters: the cipher, then the nonce length, then key and nonce, then the
    // associated data (no output buffer), and the password last.
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, bytes(*secret), bytes(nonce)) != 1 ||
        EVP_EncryptUpdate(c.ctx, nullptr, &length, bytes(AssociatedData),
                          int(AssociatedData.size())) != 1 ||
        EVP_EncryptUpdate(c.ctx, bytes(cipher), &length, bytes(plain), int(plain.size())) != 1)
        return std::nullopt;
    total = length;
    // The tag exists only once the encryption is finished.
    if (EVP_EncryptFinal_ex(c.ctx, bytes(cipher) + total, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, TagSize, tag.data()) != 1)
        return std::nullopt;
    cipher.truncate(total + length);
    // A password of 8 bytes gives 12 + 8 + 16 = 36 bytes, so 48 base64 characters after the
    // marker.
    return Marker + QString::fromLatin1((nonce + cipher + tag).toBase64());
}

std::optional<QString> PasswordProtection::reveal(const QString &stored) const
{
    if (!isProtected(stored))
        return stored;
    const QByteArray blob = QByteArray::fromBase64(stored.mid(Marker.size()).toLatin1());
    // Exactly 28 bytes is still valid: an empty password, with nothing between nonce and tag.
    if (blob.size() < NonceSize + TagSize)
        return std::nullopt;
    // No key is created here, as a new one could not decrypt what an earlier one encrypted.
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
    // The tag has to be set before the final call, which compares it. Until that succeeds the
    // bytes in `plain` are unverified, so a wrong key or altered text returns nothing.
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(c.ctx, bytes(plain) + total, &length) != 1)
        return std::nullopt;
    plain.truncate(total + length);
    return QString::fromUtf8(plain);
}

} // namespace spotmira
