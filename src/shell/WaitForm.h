#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

// The wait box shown while a request waits on the server (reconnect attempts): a translucent
// cover over the main window and a small box centred on it. Despite its name it runs on the
// user-interface thread; a request under way keeps the loop from painting, so every update
// repaints explicitly.
class TWaitThread : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBoxWidth = 338;
    static constexpr int kBoxHeight = 154;
    static constexpr int kCoverAlpha = 100; // of 255

    explicit TWaitThread(QWidget *mainWindow, QObject *parent = nullptr);
    ~TWaitThread() override;

    // Shows the box (created on first use) with the text; the bar stands at position of maximum,
    // or is hidden when no position is given. Focuses, raises and repaints the box.
    void Update(const QString &text, std::optional<int> position = std::nullopt, int maximum = 100);
    // Destroys the box and the cover.
    void Remove();

    bool IsShown() const { return !FBox.isNull(); }
    QWidget *Cover() const { return FCover; }
    QWidget *Box() const { return FBox; }
    QLabel *TextLabel() const { return FText; }
    QProgressBar *ProgressBar() const { return FBar; }
    QPushButton *ExitButton() const { return FExitButton; }

    // What the exit button does; ends the process at once unless replaced.
    void SetTerminate(std::function<void()> terminate) { FTerminate = std::move(terminate); }

protected:
    // While the box is shown user input reaches its exit button only.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Create();
    QRect MainBounds() const;

    QPointer<QWidget> FMainWindow;
    QPointer<QWidget> FCover;
    QPointer<QWidget> FBox;
    QLabel *FText = nullptr;
    QProgressBar *FBar = nullptr;
    QPushButton *FExitButton = nullptr;
    bool FForwardingKey = false; // a key is being handed to the button
    std::function<void()> FTerminate;
};
