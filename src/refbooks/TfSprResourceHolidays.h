#pragma once

// The book of the days off of the resources.

#include "TfResourceFormSpr.h"

class TfSprResourceHolidays : public TfResourceFormSpr
{
    Q_OBJECT

public:
    explicit TfSprResourceHolidays(TovSession &session, QWidget *parent = nullptr);

protected:
    void AssignIdTypeSpr() override;
};
