#pragma once

#include <QString>

namespace corvane {

// Starting another program, and the file test that goes before it.
class Programs
{
public:
    virtual ~Programs() = default;
    // True when an ordinary file of that name exists.
    virtual bool isFile(const QString &fileName) const = 0;
    // Starts the program in a normal window that takes the focus; false when
    // it cannot be started.
    virtual bool start(const QString &fileName) = 0;
};

// The real file system and a detached process.
class SystemPrograms final : public Programs
{
public:
    bool isFile(const QString &fileName) const override;
    bool start(const QString &fileName) override;
};

// Shows a text in a message box with one OK button and the application
// title, and returns when the user has closed it.
class InfoBox
{
public:
    virtual ~InfoBox() = default;
    virtual void show(const QString &text) = 0;
};

} // namespace corvane
