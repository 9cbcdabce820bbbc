#pragma once

#include "linux/LinuxSyscalls.h"

#include <QByteArray>

#include <sys/types.h>

// Who may use a copy: the source's permission bits and, where the source has one, its access
// control list (ACL). With a list, the group bits of the mode are the list's mask, the most that
// any named user or group may do, not what the owning group may: a copy given those bits without
// the list would let the owning group do what only a named user could.
struct SourceAccess
{
    mode_t mode = 0; // the bits a copy gets, never more than the source grants without its list
    QByteArray list; // the list as the system keeps it (system.posix_acl_access); empty: none
};

// The access of the source open as `sourceFd`, whose mode is `mode`.
SourceAccess sourceAccess(LinuxSyscalls &sys, int sourceFd, mode_t mode);

// Gives the copy open as `targetFd`, which already has access.mode, the source's list. A file
// system that keeps no lists leaves the copy with the mode's bits. A source without a list gives
// none: a copy keeps what the folder's default list, if it has one, gave it, within the mode.
void giveAccess(LinuxSyscalls &sys, int targetFd, const SourceAccess &access);
