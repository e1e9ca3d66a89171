/*
 * Gives the main window its object name, title and starting size.
 */
#include "alarmdesk/ui/CalarmdeskDlg.h"

CalarmdeskDlg::CalarmdeskDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CalarmdeskDlg"));
    setWindowTitle(QStringLiteral("Velmora闹钟"));
    resize(760, 520);
}
