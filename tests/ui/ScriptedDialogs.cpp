// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedDialogs.h"

namespace velloquin::test {

namespace {

template <typename T> std::optional<T> take(std::deque<std::optional<T>>& answers) {
    if (answers.empty()) {
        return std::nullopt;
    }
    const bool given = answers.front().has_value();
    const T text = given ? *answers.front() : T();
    answers.pop_front();
    return given ? std::optional<T>(text) : std::nullopt;
}

} // namespace

QStringList ScriptedDialogs::texts() const {
    QStringList result;
    for (const Box& box : boxes) {
        if (box.kind != QStringLiteral("open") && box.kind != QStringLiteral("save")) {
            result << box.text;
        }
    }
    return result;
}

void ScriptedDialogs::clear() {
    boxes.clear();
    beeps = 0;
}

void ScriptedDialogs::messageBox(QWidget*, const QString& text) {
    boxes.push_back({QStringLiteral("message"), QStringLiteral("Velloquin"), text});
}

void ScriptedDialogs::warningBox(QWidget*, const QString& title, const QString& text) {
    boxes.push_back({QStringLiteral("warning"), title, text});
}

bool ScriptedDialogs::confirmBox(QWidget*, const QString& text) {
    boxes.push_back({QStringLiteral("confirm"), QStringLiteral("Confirm"), text, QStringLiteral("Yes")});
    return takeConfirmAnswer();
}

bool ScriptedDialogs::confirmBoxDefaultNo(QWidget*, const QString& text) {
    boxes.push_back({QStringLiteral("confirm"), QStringLiteral("Confirm"), text, QStringLiteral("No")});
    return takeConfirmAnswer();
}

bool ScriptedDialogs::takeConfirmAnswer() {
    if (confirmAnswers.empty()) {
        return false;
    }
    const bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
}

std::optional<int> ScriptedDialogs::choiceBox(QWidget*, const QString& text, const QStringList& choices) {
    boxes.push_back({QStringLiteral("choice"), choices.join(QLatin1Char('|')), text});
    return take(choiceAnswers);
}

void ScriptedDialogs::errorBox(QWidget*, const QString& text) {
    boxes.push_back({QStringLiteral("error"), QStringLiteral("Velloquin"), text});
}

void ScriptedDialogs::beep() {
    ++beeps;
}

std::optional<QString> ScriptedDialogs::inputBox(QWidget*, const QString& caption, const QString& prompt, bool) {
    boxes.push_back({QStringLiteral("input"), caption, prompt});
    return take(inputAnswers);
}

std::optional<QString> ScriptedDialogs::openFileName(QWidget*, const QString& title) {
    boxes.push_back({QStringLiteral("open"), title, {}});
    return take(fileAnswers);
}

std::optional<QString> ScriptedDialogs::saveFileName(QWidget*, const QString& title) {
    boxes.push_back({QStringLiteral("save"), title, {}});
    return take(fileAnswers);
}

} // namespace velloquin::test
