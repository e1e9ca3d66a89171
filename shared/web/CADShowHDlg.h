#pragma once

#include "shared/web/WebPanel.h"

namespace velmora::web {

// The news strip both programs embed (bookrack, home tab, alert window): the
// maker's page with the built-in links page as fallback and retries.
class CADShowHDlg final : public WebPanel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CADShowHDlg)

public:
    // `program`: velmora::platform::kAlarmProgram or kReaderProgram; the two
    // fallback pages differ only in the direction of their faded rule.
    explicit CADShowHDlg(const QString& program, QWidget* parent = nullptr);

    static QString fallbackAddress(const QString& program);
};

}  // namespace velmora::web
