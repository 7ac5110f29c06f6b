// The page of the report designer: bands one under another with their objects; objects are selected,
// moved and resized with the mouse and the arrow keys (Shift + arrow resizes).
#pragma once

#include "reports/engine/ReportDefinition.h"

#include <functional>
#include <QWidget>

class TReportDesignCanvas : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kScale = 4.0; // pixels per mm
    static constexpr int kCaption = 16;   // band caption strip, pixels
    static constexpr int kEmptyPageHeight = 160;

    explicit TReportDesignCanvas(QWidget *parent = nullptr);

    void SetPage(ovrep::ReportPage *page);
    int SelectedBand() const { return FBand; }
    int SelectedObject() const { return FObject; }
    void Select(int band, int object);
    ovrep::ReportObject *SelectedItem() const;
    // The object at a point of the widget: band and object index, object -1 for the band itself.
    std::pair<int, int> HitTest(const QPoint &pos) const;
    QRect ObjectRect(int band, int object) const;

    // Called before a change by the mouse or keys (the designer takes its undo snapshot) and after it.
    std::function<void()> BeforeChange;
    std::function<void()> AfterChange;

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int BandTop(int band) const;
    void UpdateSize();

    ovrep::ReportPage *FPage = nullptr;
    int FBand = -1, FObject = -1;
    enum class Drag { None, Move, Resize } FDrag = Drag::None;
    QPoint FDragStart;
    QRectF FStartRect;
};
