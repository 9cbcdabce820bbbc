#include "tests/engine/InputProperties.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libFuzzer driver for the same checks as the random-input test, for longer hunts by hand. The
// first byte chooses the check; the rest is the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QString problem;
    switch (data[0] % 4) {
    case 0:
        problem = InputProperties::nameListProblem(bytes, NameListLimits {});
        break;
    case 1: {
        // Small limits, so that inputs of a few bytes reach each of them.
        NameListLimits limits;
        limits.fileBytes = 64 + (data[0] >> 2) % 64;
        limits.lines = (data[0] >> 2) % 8;
        limits.lineBytes = (data[0] >> 5) * 3;
        problem = InputProperties::nameListProblem(bytes, limits);
        break;
    }
    case 2:
        problem = InputProperties::numberTextProblem(QString::fromUtf8(bytes));
        break;
    default: {
        QString text(bytes.size() / 2, Qt::Uninitialized);
        std::memcpy(text.data(), bytes.constData(), size_t(text.size()) * 2);
        problem = InputProperties::numberTextProblem(text);
    }
    }
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        std::abort();
    }
    return 0;
}
