// The Open, Save As and colour dialogs behind one small interface whose
// outcome tells a confirmation, a cancel and a failure apart. The properties
// stay set from one show to the next, like a control on a window.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace dovrane {

class CommonDialog {
  public:
    enum class Result { Confirmed, Cancelled, Failed };

    virtual ~CommonDialog() = default;

    bool CancelError = false;
    QString DialogTitle;
    QString FileName; // full path of the chosen file after a confirmation
    QString InitDir;
    QString Filter;         // "description|pattern[|description|pattern...]"
    std::int32_t Color = 0; // 0x00BBGGRR

    // Each shows its dialog and returns when the user has closed it. A cancel
    // returns Cancelled (whatever CancelError says) and changes no property.
    virtual Result ShowOpen() = 0;
    virtual Result ShowSave() = 0;
    virtual Result ShowColor() = 0;

    // Creates the dialog control for a window. Tests replace the factory
    // with one that answers from a script.
    using Factory = std::function<std::unique_ptr<CommonDialog>(QWidget* owner)>;
    static std::unique_ptr<CommonDialog> Create(QWidget* owner);
    static void SetFactory(Factory factory); // an empty factory restores Qt's dialogs
};

// The dialogs of Qt itself (not the desktop's native ones, so that they look
// and behave the same everywhere).
class QtCommonDialog : public CommonDialog {
  public:
    explicit QtCommonDialog(QWidget* owner) : owner_(owner) {}

    Result ShowOpen() override;
    Result ShowSave() override;
    Result ShowColor() override;

    // Qt's name filters for a Filter property: "データファイル(*.DAT)|*.DAT"
    // gives {"データファイル(*.DAT)"}, and
    // "Text|*.txt" gives {"Text (*.txt)"}.
    static QStringList NameFilters(const QString& filter);

  private:
    Result ShowFile(bool save);

    QWidget* owner_;
};

} // namespace dovrane
