/*
 * Collects standard input in one growing buffer until a read returns 0, then cuts the buffer to
 * the bytes used. Outgrown buffers, the unused tail and the buffer of a failed run are overwritten
 * before their memory is let go.
 */
#include "cli/standard_input.h"

#include "cli/cli_error.h"
#include "crypto/secure_wipe.h"
#include "platform/read_file.h"
#include "platform/standard_streams.h"

#include <algorithm>
#include <cstring>

namespace zh::cli {

QByteArray ReadStandardInput(qint64 limit)
{
    constexpr qint64 kFirstCapacity = 64 * 1024;
    QByteArray buffer(qsizetype(kFirstCapacity), Qt::Uninitialized);
    qint64 used = 0;
    // Wipes first, because unwinding would free the buffer with the text still in it.
    const auto fail = [&](const QString& message) {
        SecureWipe(buffer.data(), std::size_t(buffer.size()));
        throw CliError(ExitCode::Error, message);
    };
    for (;;) {
        // The cap of limit + 1 leaves room for the one byte that proves an excess: with a limit of
        // 100000, 65536 bytes grow to 100001, not 131072.
        if (used == buffer.size()) {
            if (used > limit)
                fail(QStringLiteral("Die Standardeingabe ist größer als %1.").arg(SizeLimitText(limit)));
            // Grown by hand, so that the outgrown buffer is wiped, not just freed.
            QByteArray larger(qsizetype(std::min<qint64>(used * 2, limit + 1)), Qt::Uninitialized);
            std::memcpy(larger.data(), buffer.constData(), std::size_t(used));
            SecureWipe(buffer.data(), std::size_t(buffer.size()));
            buffer = std::move(larger);
        }
        const qint64 room = std::min<qint64>(buffer.size() - used, 1 << 20);
        const qint64 got = ReadStandardInputSome(buffer.data() + used, room);
        if (got < 0)
            fail(QStringLiteral("Die Standardeingabe kann nicht gelesen werden."));
        if (got == 0)
            break;
        used += got;
    }
    // Catches a limit below 64 KiB, which the first buffer can exceed without ever being full.
    if (used > limit)
        fail(QStringLiteral("Die Standardeingabe ist größer als %1.").arg(SizeLimitText(limit)));
    // Shrinking in place keeps the one buffer; the bytes beyond are wiped first.
    SecureWipe(buffer.data() + used, std::size_t(buffer.size() - used));
    buffer.truncate(qsizetype(used));
    return buffer;
}

}  // namespace zh::cli
