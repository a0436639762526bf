// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtDialogService.h"

#include "ScreenFit.h"
#include "WindowTexts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace velloquin::ui {

namespace {

std::optional<QString> chooseFile(QWidget* parent, const QString& title, QFileDialog::AcceptMode mode,
                                  QString& lastFilter, QString& lastFolder) {
    QFileDialog dialog(parent, title);
    if (!lastFolder.isEmpty()) {
        dialog.setDirectory(lastFolder);
    }
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(fileDialogFilters());
    dialog.selectNameFilter(lastFilter.isEmpty() ? fileDialogFilters().front() : lastFilter);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    lastFilter = dialog.selectedNameFilter();
    lastFolder = QFileInfo(dialog.selectedFiles().front()).absolutePath();
    return dialog.selectedFiles().front();
}

// Shows `box`, at least as wide as its title needs: a box sized for a short
// text alone has the window manager cut its title short. The room is a
// spacer under the box's contents, measured again on the real title bar.
int execWithWholeTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return box.exec();
    }
    auto* room = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    grid->addItem(room, grid->rowCount(), 0, 1, grid->columnCount());
    const QMargins margins = grid->contentsMargins();
    const auto fitTitle = [&box, grid, room, margins] {
        room->changeSize(widthForTitle(&box) - margins.left() - margins.right(), 0, QSizePolicy::Minimum,
                         QSizePolicy::Minimum);
        grid->invalidate();
    };
    fitTitle();
    fitTitleWhenFramed(&box, fitTitle);
    return box.exec();
}

} // namespace

void TQtDialogService::messageBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, text, QMessageBox::Ok, parent);
    execWithWholeTitle(box);
}

void TQtDialogService::warningBox(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    execWithWholeTitle(box);
}

bool TQtDialogService::confirmBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No, parent);
    return execWithWholeTitle(box) == QMessageBox::Yes;
}

bool TQtDialogService::confirmBoxDefaultNo(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

std::optional<int> TQtDialogService::choiceBox(QWidget* parent, const QString& text, const QStringList& choices) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::Cancel, parent);
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices) {
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    }
    box.setDefaultButton(QMessageBox::Cancel);
    execWithWholeTitle(box);
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen < 0 ? std::nullopt : std::optional<int>(static_cast<int>(chosen));
}

void TQtDialogService::errorBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, text, QMessageBox::Ok, parent);
    execWithWholeTitle(box);
}

void TQtDialogService::beep() {
    QApplication::beep();
}

std::optional<QString> TQtDialogService::inputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                                  bool masked) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    // The texts alone would make it narrower than its title. Its layout sets
    // the dialog's least size, so the field is what is widened.
    const QStyle* style = dialog.style();
    const int margins = style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &dialog) +
                        style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &dialog);
    auto* field = dialog.findChild<QLineEdit*>();
    const auto fitTitle = [&dialog, field, margins] {
        field->setMinimumWidth(std::max(field->minimumWidth(), widthForTitle(&dialog) - margins));
    };
    fitTitle();
    // The window manager's title bar may need more room than estimated.
    fitTitleWhenFramed(&dialog, fitTitle);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.textValue();
}

std::optional<QString> TQtDialogService::openFileName(QWidget* parent, const QString& title) {
    return chooseFile(parent, title, QFileDialog::AcceptOpen, m_openFilter, m_openFolder);
}

std::optional<QString> TQtDialogService::saveFileName(QWidget* parent, const QString& title) {
    return chooseFile(parent, title, QFileDialog::AcceptSave, m_saveFilter, m_saveFolder);
}

} // namespace velloquin::ui
