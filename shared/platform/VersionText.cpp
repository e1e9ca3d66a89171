/*
 * The two-argument arg() fills both places in one pass, so a "%2" inside the program name would be
 * printed as it stands, not replaced.
 */
#include "shared/platform/VersionText.h"

namespace velmora::platform {

QString versionText(const QString& program) {
    return QStringLiteral("%1 (Velmora) %2\n").arg(program, QStringLiteral(VELMORA_VERSION)) +
           QStringLiteral(
               "Copyright (C) 2026 Velmora developers\n"
               "许可证 GPLv3+：GNU 通用公共许可证第 3 版或更新版本 "
               "<https://gnu.org/licenses/gpl.html>。\n"
               "本软件是自由软件：您可以自由修改和重新发布它。在法律允许的范围内，不提供任何担保。"
               "\n");
}

}  // namespace velmora::platform
