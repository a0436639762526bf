// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtDialogService.h"

#include "ScreenFit.h"
#include "WindowTexts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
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

} // namespace

void TQtDialogService::messageBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

void TQtDialogService::warningBox(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

bool TQtDialogService::confirmBox(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<int> TQtDialogService::choiceBox(QWidget* parent, const QString& text, const QStringList& choices) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::Cancel, parent);
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices) {
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    }
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen < 0 ? std::nullopt : std::optional<int>(static_cast<int>(chosen));
}

void TQtDialogService::errorBox(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, kApplicationTitle, text);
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
