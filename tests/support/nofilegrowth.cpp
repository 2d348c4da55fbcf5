/*
 * Lowers this process's soft file-size limit to zero and ignores SIGXFSZ for the object's life,
 * then restores both.
 */
#include "nofilegrowth.h"

#include <csignal>

NoFileGrowth::NoFileGrowth()
{
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_oldLimit);
    rlimit none = m_oldLimit;
    none.rlim_cur = 0;
    m_set = setrlimit(RLIMIT_FSIZE, &none) == 0;
}

NoFileGrowth::~NoFileGrowth()
{
    setrlimit(RLIMIT_FSIZE, &m_oldLimit);
    std::signal(SIGXFSZ, m_oldHandler);
}
