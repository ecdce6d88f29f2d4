// SPDX-License-Identifier: GPL-3.0-or-later
// Room codes and seat tokens from the operating system's random source.
#include "server/secrets.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/server.h"

namespace
{

// Bytes from the random source; there is no going on without one.
void randomBytes(uint8_t *bytes, size_t size)
{
    // getrandom may give fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on from what it has until the buffer is full.
    size_t got = 0;
    while (got < size) {
        ssize_t n = getrandom(bytes + got, size - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            logLine("no random source");
            std::abort();
        }
        got += static_cast<size_t>(n);
    }
}

std::string hexOf(const uint8_t *bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        // The high half of the byte comes first: the byte 167 (10 times 16 plus 7) becomes "a7".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

} // namespace

std::string newSecret()
{
    uint8_t bytes[16];
    randomBytes(bytes, sizeof bytes);
    return hexOf(bytes, sizeof bytes);
}

bool sameSecret(const std::string &a, const std::string &b)
{
    if (a.size() != b.size()) return false;
    // Differences are gathered over the whole length and judged once at the end; returning at the
    // first mismatch would let the time tell its place.
    unsigned char differ = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

namespace
{

constexpr size_t keyBytes = 32;
const char keyFileName[] = ".korvelin-room-codes.key";

// The HMAC is taken over the nonce's hex text, not the bytes it stands for. With 32 digits in a
// code, the nonce is 16 of them and the first 8 bytes of the HMAC give the other 16.
std::string codeFor(const std::string &key, const std::string &nonce)
{
    uint8_t mac[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const uint8_t *>(nonce.data()), nonce.size(), mac, &size);
    return nonce + hexOf(mac, secretDigits / 4);
}

bool readKey(const std::string &path, std::string &key)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char bytes[keyBytes];
    ssize_t got = read(fd, bytes, sizeof bytes);
    close(fd);
    // A file shorter than the key counts as no key, and the caller's string is left as it was.
    if (got != static_cast<ssize_t>(keyBytes)) return false;
    key.assign(bytes, keyBytes);
    return true;
}

} // namespace

std::string newRoomCode(const std::string &key)
{
    return codeFor(key, newSecret().substr(0, secretDigits / 2));
}

bool issuedRoomCode(const std::string &key, const std::string &code)
{
    if (key.empty() || code.size() != secretDigits) return false;
    // Nothing is stored about issued codes: the first half is taken as the nonce, the code is
    // worked out again and the two are compared. Digits must be lower case, as hexOf writes them.
    return sameSecret(codeFor(key, code.substr(0, secretDigits / 2)), code);
}

std::string roomCodeKey(const std::string &playFolder)
{
    const std::string path = playFolder + "/" + keyFileName;
    std::string key;
    if (readKey(path, key)) return key;
    // Written whole under another name, then linked into place: a server
    // starting beside this one reads either no key or the whole of one.
    uint8_t bytes[keyBytes];
    randomBytes(bytes, sizeof bytes);
    const std::string temporary = path + "." + newSecret().substr(0, 8);
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return "";
    // The bytes are on the disk before the file gets its final name, so a crash cannot leave that
    // name on an unwritten key.
    bool written =
        write(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes) && fsync(fd) == 0;
    close(fd);
    // link fails when the name already exists, so a key another server put there first is kept.
    if (written) link(temporary.c_str(), path.c_str());
    unlink(temporary.c_str());
    // Read back from the final name, not returned from memory: when two servers start together,
    // the one whose link failed takes the other's key and both agree.
    return readKey(path, key) ? key : "";
}
