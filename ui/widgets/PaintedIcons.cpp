// SPDX-License-Identifier: GPL-3.0-or-later
#include "PaintedIcons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

namespace velloquin::ui {

namespace {

const QColor kInk(40, 52, 70);
// The outlines on a dark palette, where the dark ink would vanish.
const QColor kInkOnDark(214, 220, 228);
const QColor kPaper(250, 250, 246);
const QColor kBrass(214, 160, 36);
const QColor kBlue(52, 101, 164);

// Each glyph is drawn on a 16 by 16 grid, scaled to the rectangle asked for;
// `ink` draws the outlines.
void drawGlyph(QPainter& p, TGlyph glyph, const QColor& ink) {
    p.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (glyph) {
    case TGlyph::NewFile:
    case TGlyph::SaveFile: {
        if (glyph == TGlyph::NewFile) {
            QPainterPath page;
            page.moveTo(3, 1.5);
            page.lineTo(10, 1.5);
            page.lineTo(13, 4.5);
            page.lineTo(13, 14.5);
            page.lineTo(3, 14.5);
            page.closeSubpath();
            p.setBrush(kPaper);
            p.drawPath(page);
            p.drawPolyline(QPolygonF({QPointF(10, 1.5), QPointF(10, 4.5), QPointF(13, 4.5)}));
        } else {
            p.setBrush(kBlue);
            p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
            p.setBrush(kPaper);
            p.drawRect(QRectF(4, 1.5, 8, 5));
            p.drawRect(QRectF(3.5, 9, 9, 5.5));
        }
        break;
    }
    case TGlyph::OpenFile: {
        p.setBrush(kBrass);
        QPainterPath folder;
        folder.moveTo(1.5, 3);
        folder.lineTo(6, 3);
        folder.lineTo(7.5, 4.5);
        folder.lineTo(14.5, 4.5);
        folder.lineTo(14.5, 13.5);
        folder.lineTo(1.5, 13.5);
        folder.closeSubpath();
        p.drawPath(folder);
        p.drawLine(QPointF(1.5, 7), QPointF(14.5, 7));
        break;
    }
    case TGlyph::Encrypt:
    case TGlyph::Application: {
        if (glyph == TGlyph::Application) {
            p.setBrush(kBlue);
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRectF(0, 0, 16, 16), 3, 3);
            p.setPen(QPen(kPaper, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
        p.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7.5));
        p.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7.5));
        p.setBrush(kBrass);
        p.drawRoundedRect(QRectF(3, 7.5, 10, 7), 1, 1);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(8, 10.5), 1, 1);
        break;
    }
    case TGlyph::Decrypt: {
        p.setBrush(kBrass);
        p.drawEllipse(QRectF(1.5, 1.5, 6, 6));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(4.5, 4.5), 1.2, 1.2);
        p.drawLine(QPointF(6.5, 6.5), QPointF(14, 14));
        p.drawLine(QPointF(11, 11), QPointF(12.5, 9.5));
        p.drawLine(QPointF(12.8, 12.8), QPointF(14.3, 11.3));
        break;
    }
    case TGlyph::Preferences: {
        p.setBrush(kPaper);
        for (int spoke = 0; spoke < 8; ++spoke) {
            p.save();
            p.translate(8, 8);
            p.rotate(spoke * 45.0);
            p.drawLine(QPointF(0, 4.5), QPointF(0, 7));
            p.restore();
        }
        p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
        p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
        break;
    }
    case TGlyph::About: {
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(kPaper, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawPoint(QPointF(8, 4.8));
        p.drawLine(QPointF(8, 7.5), QPointF(8, 11.5));
        break;
    }
    }
}

class TGlyphEngine : public QIconEngine {
public:
    explicit TGlyphEngine(TGlyph glyph) : m_glyph(glyph) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        if (mode == QIcon::Disabled) {
            painter->setOpacity(0.4);
        }
        const bool darkPalette = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
        drawGlyph(*painter, m_glyph, darkPalette ? kInkOnDark : kInk);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap image(size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return image;
    }

    QIconEngine* clone() const override { return new TGlyphEngine(m_glyph); }

private:
    TGlyph m_glyph;
};

QString themeName(TGlyph glyph) {
    switch (glyph) {
    case TGlyph::NewFile:
        return QStringLiteral("document-new");
    case TGlyph::OpenFile:
        return QStringLiteral("document-open");
    case TGlyph::SaveFile:
        return QStringLiteral("document-save");
    case TGlyph::Encrypt:
        return QStringLiteral("document-encrypt");
    case TGlyph::Decrypt:
        return QStringLiteral("document-decrypt");
    case TGlyph::Preferences:
        return QStringLiteral("preferences-system");
    case TGlyph::About:
        return QStringLiteral("help-about");
    case TGlyph::Application:
        break;
    }
    return {};
}

} // namespace

QIcon glyphIcon(TGlyph glyph) {
    QIcon painted(new TGlyphEngine(glyph));
    const QString name = themeName(glyph);
    return name.isEmpty() ? painted : QIcon::fromTheme(name, painted);
}

} // namespace velloquin::ui
