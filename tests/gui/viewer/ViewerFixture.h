#pragma once
// A scratch data folder holding the built-in variant and its catalogue entries, as the install
// step leaves them.
#include "Ansi.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

class ViewerFixture : public ::testing::Test {
protected:
    ScratchEnvironment env;
    QString data() const { return env.dataFolder(); }
    QString catalogue() const { return data() + QStringLiteral("Variants.ini"); }
    QString builtIn() const { return data() + QStringLiteral("Variants/OGE/Pack0/0.ovfp"); }

    void SetUp() override
    {
        QDir().mkpath(data() + QStringLiteral("Variants/OGE/Pack0"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VARIANT0_ARCHIVE), builtIn()));
        WriteFileBytes(catalogue(), EncodeAnsi(QStringLiteral(
            "[list]\r\nOrvikOGEVarPack0=Pack0\r\n[OrvikOGEVarPack0]\r\n"
            "Вариант 0=Variants\\OGE\\Pack0\\0.ovfp\r\n")));
    }
};
