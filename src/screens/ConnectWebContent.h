#pragma once

#include "screens/WebServerReport.h"
#include "settings/FtpSettings.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

namespace telvane {

// What the web server form shows in each of its phases, as a pure function of the form's
// working copy, the saved record and the test's report.
struct ConnectWebContent
{
    enum class Phase { editing, testing, results };
    enum class Action { cancel, submit, editSettings, done };
    // Colours by meaning; secondary follows the palette.
    enum class Tone { secondary, green, orange, red };

    struct Button
    {
        QString label;
        Action action;
        bool enabled = true;
        bool isDefault = false; // Return
        bool isCancel = false;  // Escape
        friend bool operator==(const Button&, const Button&) = default;
    };

    struct CheckRow
    {
        QString symbol;
        Tone tone = Tone::secondary;
        QString label;
        QString detail;
        friend bool operator==(const CheckRow&, const CheckRow&) = default;
    };

    // The form's rows, in order; the same for every record.
    struct Field
    {
        enum class Kind { text, port, password, toggle };
        QString label;
        Kind kind = Kind::text;
        QString placeholder;
        friend bool operator==(const Field&, const Field&) = default;
    };

    Phase phase = Phase::editing;
    QString title;
    QString text;
    QString footer;
    QList<CheckRow> rows;
    QList<Button> buttons; // after the row's flexible space, left to right

    static ConnectWebContent compute(Phase phase, const FtpSettings& form, const FtpSettings& saved,
                                     const WebServerReport& report);
    // Whether the form may be submitted: every text but the port filled, spaces and tabs aside.
    static bool isReady(const FtpSettings& form);
    // The record that is saved from the form: texts trimmed, a port out of range made 21.
    static FtpSettings normalised(const FtpSettings& form);
    static CheckRow row(const WebServerCheck& check);
    static QList<Field> fields();

    friend bool operator==(const ConnectWebContent&, const ConnectWebContent&) = default;

    Q_DECLARE_TR_FUNCTIONS(ConnectWebContent)
};

} // namespace telvane
