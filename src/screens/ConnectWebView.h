#pragma once

#include "screens/ConnectWebContent.h"
#include "screens/WebServerForm.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace telvane {

class AppSettings;
class Navigator;
class PageKeys;
class Station;

// The connect-web page: the form, the progress of the test and its results, rendered from the
// form's content. The form, and a test it runs, live as long as this view.
class ConnectWebView : public QWidget
{
    Q_OBJECT

public:
    using Phase = ConnectWebContent::Phase;
    using Check = WebServerCheck;

    ConnectWebView(AppSettings& settings, Station& server, Navigator& navigator,
                   const ConnectWebTimings& timings = {}, QWidget* parent = nullptr);

    WebServerForm& form() { return *m_form; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void fillFields();
    void readFields();
    void performKey(bool isDefault);
    QWidget* makeEditing(const ConnectWebContent& content);
    QWidget* makeTesting(const ConnectWebContent& content);
    QWidget* makeResults(const ConnectWebContent& content);
    void addButtons(QWidget* body, const ConnectWebContent& content);

    WebServerForm* m_form;
    PageKeys* m_keys = nullptr;
    QWidget* m_body = nullptr;
    ConnectWebContent m_shown;
    bool m_hasShown = false;
    bool m_filling = false;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_indexPath = nullptr;
    QLineEdit* m_publicURL = nullptr;
    QCheckBox* m_secure = nullptr;
    QPushButton* m_submit = nullptr;
    // The default button (Return) of the screen shown, if any.
    QPushButton* m_default = nullptr;
    bool m_appeared = false;
};

} // namespace telvane
