/*
 * Defines the ftp category; by default only warnings and above show.
 */
#include "ftplogging.h"

Q_LOGGING_CATEGORY(lcFtp, "ftp", QtWarningMsg)
