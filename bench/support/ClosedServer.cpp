/*
 * Lets the system pick a free loopback port, gives it up again and saves its address as the site
 * root in both programs' profiles.
 */
#include "bench/support/ClosedServer.h"

#include <QTcpServer>

#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"

namespace velmora::bench {

void pointServerPagesAtClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    // The number is read before this, since a closed server reports port 0.
    probe.close();
    for (const char* program : {platform::kAlarmProgram, platform::kReaderProgram}) {
        platform::IniFile profile(platform::userProfilePath(QString::fromLatin1(program)));
        profile.setValue(QStringLiteral("server"), QStringLiteral("site_root"),
                         QStringLiteral("http://127.0.0.1:%1").arg(port));
        if (!profile.save()) {
            qFatal("cannot write the benchmark's profile");
        }
    }
}

}  // namespace velmora::bench
