// SPDX-License-Identifier: MIT
#include "gui/program_icon.hpp"

#include <QFile>

namespace torvane {

// Collects the bundled icon PNGs at seven sizes from 16 to 256 and skips missing files, so the
// result can be empty.
QIcon program_icon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/torvane/icon/torvane-%1.png").arg(size);
        if (QFile::exists(file)) icon.addFile(file, QSize(size, size));
    }
    return icon;
}

}  // namespace torvane
