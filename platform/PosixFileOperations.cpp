#include "PosixFileOperations.h"
