/*
 * Runs dialogs window-modal and builds two file choosers on top of that. Each chooser sets up a
 * QFileDialog on the stack, runs it through execOwnedModal() and returns the first selected path,
 * or an empty string if nothing was accepted.
 */
#include "shared/controls/OwnedModal.h"

#include <QDialog>
#include <QFileDialog>

namespace velmora::controls {

int execOwnedModal(QDialog& dialog) {
    // exec() makes a dialog without a modality of its own application-modal;
    // a modality set beforehand is kept.
    dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec();
}

QString chooseOpenFile(QWidget* parent, const QString& filter, const QString& folder) {
    QFileDialog dialog(parent, QString(), folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // An accepted dialog with no selection counts as a cancel, which keeps constFirst() below off
    // an empty list.
    if (execOwnedModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

QString chooseSaveFile(QWidget* parent, const QString& filter, const QString& suffix,
                       const QString& folder) {
    QFileDialog dialog(parent, QString(), folder, filter);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    if (execOwnedModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace velmora::controls
