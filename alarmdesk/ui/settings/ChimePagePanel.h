#pragma once

#include "shared/web/WebPanel.h"

// The maker's chime page inside the chime window. A finished navigation is
// kept when it is the chime page carrying the element "load_ok"; a failed or
// foreign page is replaced by the alarm program's built-in page (the home
// tab's offline links), shown under the window's own clock line. It says which
// it shows. There is no retry.
class ChimePagePanel final : public velmora::web::WebPanel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChimePagePanel)

public:
    explicit ChimePagePanel(QWidget* parent = nullptr);

    bool showsBuiltInPage() const;

signals:
    void pageKept();
    void pageRefused();

protected:
    void checkNavigation(const QString& address, bool hasLoadOk) override;
};
