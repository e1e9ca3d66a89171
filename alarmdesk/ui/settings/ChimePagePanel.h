#pragma once

#include "shared/web/WebPanel.h"

// The maker's chime page inside the chime window. It says whether a finished
// navigation is worth keeping: the chime page carrying the element "load_ok"
// is; a failed or foreign page is not, and the window then shows its own
// clock page instead. There is no retry.
class ChimePagePanel final : public velmora::web::WebPanel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChimePagePanel)

public:
    explicit ChimePagePanel(QWidget* parent = nullptr);

signals:
    void pageKept();
    void pageRefused();

protected:
    void checkNavigation(const QString& address, bool hasLoadOk) override;
};
