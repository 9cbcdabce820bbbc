#pragma once

#include "bench/PeerCopies.h"

#include <string>

#include <sys/types.h>

// Files and folders of the benchmark's own, and what the machine offers.

// Ends the benchmark with the reason, exit status 2.
[[noreturn]] void die(const std::string &what);

// Bytes that differ along the file, written in large blocks.
void writeFile(const std::string &path, off_t size, char seed);

// Flushes what earlier runs left dirty, so that each run starts from the same state.
void syncFolder(const std::string &folder);

void emptyFolder(const std::string &folder);

// Every name was written whole: a benchmark of copies that went wrong would measure nothing.
void verify(const CopyTargets &targets, size_t count, off_t size, const char *method);

std::string fileSystemName(const std::string &folder);

bool canClone(const std::string &source, const std::string &folder);

// A counter of /proc/vmstat, in pages; 0 when the kernel does not say.
double pageCount(const char *key);

extern const double pagesPerGiB;
