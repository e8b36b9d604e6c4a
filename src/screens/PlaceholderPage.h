#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QFormLayout;
class QLabel;
class QPushButton;

namespace telvane {

class AppSettings;
class ServerManager;

// Stands in for a native screen that is not built yet: its title, what it will hold, and the
// live values of the inputs it takes from the models. It performs no action of its own beyond
// the ones handed to it.
class PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    PlaceholderPage(const QString& title, const QString& purpose, QWidget* parent = nullptr);

    void addInput(const QString& label, std::function<QString()> value);
    void addAction(const QString& label, std::function<void()> action,
                   std::function<bool()> enabled = {});
    // Reads every input again.
    void refresh();

    // The screens of the main window, taking the inputs their finished versions take.
    static PlaceholderPage* home(AppSettings& settings, ServerManager& server,
                                 std::function<void(const QString&)> open);
    static PlaceholderPage* settings(AppSettings& settings, ServerManager& server);

private:
    void followModels(AppSettings& settings, ServerManager& server);

    struct Input
    {
        QLabel* label;
        std::function<QString()> value;
    };
    struct Action
    {
        QPushButton* button;
        std::function<bool()> enabled;
    };

    QFormLayout* m_inputs;
    QWidget* m_actions;
    QList<Input> m_inputValues;
    QList<Action> m_actionButtons;
};

} // namespace telvane
