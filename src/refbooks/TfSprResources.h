#pragma once

// The book of the resources.

#include "TfResourceFormSpr.h"

class TfSprResources : public TfResourceFormSpr
{
    Q_OBJECT

public:
    explicit TfSprResources(QWidget *parent = nullptr);

protected:
    void AssignIdTypeSpr() override;
};
