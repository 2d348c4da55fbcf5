#pragma once

#include <sys/resource.h>

// While it lives, every write that would make a file larger fails (EFBIG), as
// on a full disk. The signal the kernel sends with it is ignored. Servers the
// test started before keep their own limits.
class NoFileGrowth
{
public:
    NoFileGrowth();
    ~NoFileGrowth();
    NoFileGrowth(const NoFileGrowth &) = delete;
    NoFileGrowth &operator=(const NoFileGrowth &) = delete;

    bool isSet() const { return m_set; }

private:
    rlimit m_oldLimit{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};
