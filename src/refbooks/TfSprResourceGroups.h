#pragma once

// The book of the resource groups.

#include "TfResourceFormSpr.h"

class TfSprResourceGroups : public TfResourceFormSpr
{
    Q_OBJECT

public:
    explicit TfSprResourceGroups(TovSession &session, QWidget *parent = nullptr);

protected:
    void AssignIdTypeSpr() override;
};
