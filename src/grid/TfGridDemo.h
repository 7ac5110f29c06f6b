#pragma once

#include "uAdvancedForm.h"

class TovDBGrid;
class TovQuery;

// A small list of the hotel's rooms in the list grid, with the user's layout loaded on opening and
// saved on closing, until the entity list form takes its place.
class TfGridDemo : public TAdvancedForm
{
    Q_OBJECT
public:
    explicit TfGridDemo(QWidget *parent = nullptr);
    TovDBGrid *Grid() const { return FGrid; }
    void FormClose() override;

private:
    void addColumn(const QString &field, const QString &captionKey, int width);
    TovQuery *FQuery;
    TovDBGrid *FGrid;
};

void RegisterGridDemo();
