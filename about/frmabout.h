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

    // Controls; each one's objectName is the name the README's map and the
    // tests use for it (given after each).
    QLabel *iconPicture = nullptr;                // picIcon
    QLabel *titleLabel = nullptr;                 // lblTitle
    QLabel *versionLabel = nullptr;               // lblVersion
    QLabel *descriptionLabel = nullptr;           // lblDescription
    std::array<QWidget *, 2> separatorLines {};   // Line1(0), Line1(1)
    QLabel *disclaimerLabel = nullptr;            // lblDisclaimer
    QPushButton *okButton = nullptr;              // cmdOK: 确定
    QPushButton *sysInfoButton = nullptr;         // cmdSysInfo: 系统信息(&S)...

    // Geometry in twips, at the dialog's logical DPI.
    static constexpr int clientWidthTwips = 5730;
    static constexpr int clientHeightTwips = 3555;
    static constexpr int leftTwips = 2340;
    static constexpr int topTwips = 1935;

public slots:
    void onOkClicked();
    void onSysInfoClicked();

protected:
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    struct OwnPlatform;

    frmAbout(std::unique_ptr<OwnPlatform> &&own, QWidget *parent);
    frmAbout(std::unique_ptr<OwnPlatform> &&own, Registry &registry, Programs &programs, InfoBox &infoBox,
             QWidget *parent);
    void createControls();
    void showTexts();
    int px(int twips) const;

    std::unique_ptr<OwnPlatform> m_own;
    SysInfo m_sysInfo;
};

} // namespace corvane
