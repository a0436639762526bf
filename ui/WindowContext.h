// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QLabel;
class QMainWindow;
class QTabWidget;

namespace velloquin::settings {
class TSettingsStore;
}

namespace velloquin::ui {

class TDialogService;
class TFilePage;
class TTextEditor;

// What the command classes share of the main window.
struct TWindowContext {
    QMainWindow* window;
    TDialogService* dialogs;
    settings::TSettingsStore* settings;
    TTextEditor* editor;
    QTabWidget* pages;
    TFilePage* filePage;
    QLabel* statusPane;
};

} // namespace velloquin::ui
