#pragma once

#include "programs.h"
#include "registry.h"
#include "sysinfo.h"

#include <QDialog>

#include <array>
#include <memory>

class QLabel;
class QPushButton;

namespace corvane {

// A message box with one OK button, titled with the application title.
class MessageInfoBox final : public InfoBox
{
public:
    explicit MessageInfoBox(QWidget *parent)
        : m_parent(parent)
    {
    }
    void show(const QString &text) override;

private:
    QWidget *m_parent;
};

// The About dialog: title, version, description, a notice with the
// maintainers' contact line, and a button that starts the platform's system
// information program.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    // Uses this system's registry, program start and message box.
    explicit frmAbout(QWidget *parent = nullptr);
    // Uses the given ones; they must outlive the dialog.
    frmAbout(Registry &registry, Programs &programs, InfoBox &infoBox, QWidget *parent = nullptr);
    ~frmAbout() override;

    // Loads a new dialog and shows it modally; returns when it is closed.
    static void open(QWidget *parent);

    QLabel *picIcon = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDescription = nullptr;
    std::array<QWidget *, 2> Line1 {};
    QLabel *lblDisclaimer = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;

    // Geometry in twips, at the dialog's logical DPI.
    static constexpr int clientWidthTwips = 5730;
    static constexpr int clientHeightTwips = 3555;
    static constexpr int leftTwips = 2340;
    static constexpr int topTwips = 1935;

public slots:
    void cmdOK_Click();
    void cmdSysInfo_Click();

protected:
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    struct OwnPlatform;

    frmAbout(std::unique_ptr<OwnPlatform> &&own, QWidget *parent);
    frmAbout(std::unique_ptr<OwnPlatform> &&own, Registry &registry, Programs &programs, InfoBox &infoBox,
             QWidget *parent);
    void createControls();
    void Form_Load();
    int px(int twips) const;

    std::unique_ptr<OwnPlatform> m_own;
    SysInfo m_sysInfo;
};

} // namespace corvane
