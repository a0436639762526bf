#pragma once

class QLabel;
class QMainWindow;
class QPlainTextEdit;
class QTabWidget;

namespace velloquin::settings {
class TSettingsStore;
}

namespace velloquin::ui {

class TDialogService;
class TFilePage;

// What the command classes share of the main window.
struct TWindowContext {
    QMainWindow* window;
    TDialogService* dialogs;
    settings::TSettingsStore* settings;
    QPlainTextEdit* editor;
    QTabWidget* pages;
    TFilePage* filePage;
    QLabel* statusPane;
};

} // namespace velloquin::ui
