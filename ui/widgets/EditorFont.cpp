// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorFont.h"

#include <QApplication>
#include <QPalette>
#include <QPlainTextEdit>
#include <stdexcept>

namespace velloquin::ui {

namespace {

constexpr std::uint32_t kSystemColorBit = 0x80000000U;

// The desktop palette's role for the window system's colour indexes that have one.
QPalette::ColorRole paletteRole(std::uint32_t index) {
    switch (index) {
    case 1:
    case 5:
        return QPalette::Base;
    case 13:
        return QPalette::Highlight;
    case 14:
        return QPalette::HighlightedText;
    case 15:
    case 4:
        return QPalette::Button;
    case 16:
        return QPalette::Mid;
    case 18:
        return QPalette::ButtonText;
    case 20:
        return QPalette::Light;
    case 21:
        return QPalette::Shadow;
    case 22:
        return QPalette::Midlight;
    case 23:
        return QPalette::ToolTipText;
    case 24:
        return QPalette::ToolTipBase;
    default:
        return QPalette::Text;
    }
}

} // namespace

QColor toQColor(settings::TColor color) {
    const auto value = static_cast<std::uint32_t>(color);
    if (color == settings::clNone) {
        return QApplication::palette().color(QPalette::Text);
    }
    if ((value & kSystemColorBit) != 0) {
        return QApplication::palette().color(paletteRole(value & 0xFF));
    }
    return {static_cast<int>(value & 0xFF), static_cast<int>(value >> 8 & 0xFF), static_cast<int>(value >> 16 & 0xFF)};
}

void setEditorFontFace(QPlainTextEdit* editor, const QString& face) {
    QFont font = editor->font();
    font.setFamily(face);
    editor->setFont(font);
}

void setEditorFontColor(QPlainTextEdit* editor, const QColor& color) {
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, color);
    editor->setPalette(palette);
}

void setEditorFontSize(QPlainTextEdit* editor, int points) {
    QFont font = editor->font();
    font.setPointSize(points);
    editor->setFont(font);
}

QStringList plainFontFamilies(const QStringList& families) {
    QStringList plain;
    plain.reserve(families.size());
    for (const QString& family : families) {
        const qsizetype tag = family.lastIndexOf(QStringLiteral(" ["));
        plain << (tag > 0 && family.endsWith(u']') ? family.left(tag) : family);
    }
    plain.removeDuplicates();
    return plain;
}

settings::TColor colorFromText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const auto color =
        settings::TextToColor(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!color) {
        throw std::runtime_error("'" + text.toStdString() + "' is not a valid integer value");
    }
    return *color;
}

} // namespace velloquin::ui
