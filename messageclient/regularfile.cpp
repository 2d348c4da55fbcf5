#include "regularfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every way out.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, FollowLinks links)
{
    // Without O_NONBLOCK opening a FIFO waits for a writer; O_NOCTTY keeps a
    // terminal device from becoming this process's terminal.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == FollowLinks::No)
        flags |= O_NOFOLLOW;
    const Descriptor file(::open(QFile::encodeName(path).constData(), flags));
    if (file.get() < 0)
        return std::nullopt;
    // The opened file is checked, not the path: it may change in between.
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maxBytes)
        return std::nullopt;

    QByteArray content;
    content.resize(int(status.st_size) + 1);
    qint64 total = 0;
    for (;;) {
        if (total == content.size()) {
            if (total > maxBytes)
                return std::nullopt; // grew past the limit while read
            content.resize(int(qMin<qint64>(maxBytes + 1, total * 2 + 1)));
        }
        const ssize_t got = ::read(file.get(), content.data() + total, size_t(content.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        total += got;
    }
    content.truncate(int(total));
    return content;
}
