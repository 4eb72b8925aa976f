/*
 * Checks the object base: reference counts that start at zero, class queries along the parent
 * chain, the sorted class registry, lookup by name, cloning and autorelease. TestCircle derives
 * from TestShape while TestAbstract stands beside them without a factory, which gives queries and
 * creation both matching and failing cases. Destroyed shapes are counted in one global, so the
 * test that reads it resets it first.
 */
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

int g_destroyed = 0;

class TestShape : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(TestShape)
public:
    // Runs for a TestCircle as well, so circles are counted too.
    ~TestShape() override { ++g_destroyed; }
};
GS_IMPLEMENT_RUNTIME_CLASS(TestShape, GSObject)

class TestCircle : public TestShape
{
    GS_DECLARE_RUNTIME_CLASS(TestCircle)
};
GS_IMPLEMENT_RUNTIME_CLASS(TestCircle, TestShape)

class TestAbstract : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(TestAbstract)
};
// Registered without a factory: the class can be found and built directly, but CreateObjectByName
// and Clone return null for it.
GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(TestAbstract, GSObject)

} // namespace

TEST(ObjectModel, RetainReleaseDeletesAtZero)
{
    g_destroyed = 0;
    auto* shape = new TestShape;
    // Nobody owns a new object yet. The count then goes 0, 1, 2, 1, and the last Release takes it
    // to 0 and deletes the shape.
    EXPECT_EQ(shape->RetainCount(), 0);
    shape->Retain();
    shape->Retain();
    shape->Release();
    EXPECT_EQ(g_destroyed, 0);
    shape->Release();
    EXPECT_EQ(g_destroyed, 1);

    auto* kept = new TestShape;
    kept->Retain();
    kept->Retain();
    kept->ReleaseNoDelete();
    kept->ReleaseNoDelete();
    EXPECT_EQ(kept->RetainCount(), 0);
    // ReleaseNoDelete brought the count to 0 but left the object alive, so it has to be deleted by
    // hand.
    delete kept;
}

TEST(ObjectModel, AssignRetainedKeepsCountsBalanced)
{
    TestShape* field = nullptr;
    auto* a = new TestShape;
    AssignRetained(field, a);
    EXPECT_EQ(a->RetainCount(), 1);
    // Assigning the object the field already holds must neither raise the count nor drop it to 0
    // on the way, which would delete it.
    AssignRetained(field, a);
    EXPECT_EQ(a->RetainCount(), 1);
    // A second reference, taking the count to 2, lets the object survive the clearing of the field
    // so that its count can still be read.
    a->Retain();
    AssignRetained(field, static_cast<TestShape*>(nullptr));
    EXPECT_EQ(a->RetainCount(), 1);
    a->Release();
}

TEST(ObjectModel, ClassQueries)
{
    TestCircle circle;
    EXPECT_TRUE(circle.IsMemberOfClass(&TestCircle::s_runtimeClass));
    EXPECT_FALSE(circle.IsMemberOfClass(&TestShape::s_runtimeClass));
    EXPECT_TRUE(circle.IsKindOfClass(&TestCircle::s_runtimeClass));
    EXPECT_TRUE(circle.IsKindOfClass(&TestShape::s_runtimeClass));
    EXPECT_TRUE(circle.IsKindOfClass(&GSObject::s_runtimeClass));
    EXPECT_FALSE(circle.IsKindOfClass(&TestAbstract::s_runtimeClass));
    EXPECT_TRUE(TestCircle::s_runtimeClass.IsSubclassOf(&TestShape::s_runtimeClass));
    // IsSubclassOf is strict: a class is not its own subclass, whereas IsKindOfClass accepts the
    // object's own class.
    EXPECT_FALSE(TestCircle::s_runtimeClass.IsSubclassOf(&TestCircle::s_runtimeClass));
    EXPECT_FALSE(TestShape::s_runtimeClass.IsSubclassOf(&TestAbstract::s_runtimeClass));
}

TEST(ObjectModel, RegistryIsSortedByBytesAndFindsByName)
{
    for (std::int64_t i = 1; i < GSRuntimeClass::RegisteredCount(); ++i)
        EXPECT_LE(
            std::strcmp(GSRuntimeClass::RegisteredAt(i - 1)->Name(), GSRuntimeClass::RegisteredAt(i)->Name()),
            0);
    EXPECT_EQ(GSRuntimeClass::FindByName(GSString("TestCircle")), &TestCircle::s_runtimeClass);
    EXPECT_EQ(GSRuntimeClass::FindByName(GSString("testcircle")), nullptr);
    EXPECT_EQ(GSRuntimeClass::FindByName(GSString("NoSuchClass")), nullptr);
    EXPECT_EQ(GSRuntimeClass::CreateObjectByName(GSString("GSObject")), nullptr);
    EXPECT_EQ(GSRuntimeClass::CreateObjectByName(GSString("TestAbstract")), nullptr);
    GSObject* made = GSRuntimeClass::CreateObjectByName(GSString("TestCircle"));
    ASSERT_NE(made, nullptr);
    // The caller receives an object with no reference held, which is why a plain delete ends it.
    EXPECT_EQ(made->RetainCount(), 0);
    EXPECT_TRUE(made->IsMemberOfClass(&TestCircle::s_runtimeClass));
    delete made;
}

TEST(ObjectModel, NameTablesMatchWithoutCaseButWithLength)
{
    // The entry with null pointers marks the end of the table.
    static const GSRuntimeClass::NameTableEntry table[] = {
        {"Shape", &TestShape::s_runtimeClass},
        {"Circle", &TestCircle::s_runtimeClass},
        {nullptr, nullptr},
    };
    EXPECT_EQ(GSRuntimeClass::FindInNameTable(GSString("cIRCLE"), table), &TestCircle::s_runtimeClass);
    EXPECT_EQ(GSRuntimeClass::FindInNameTable(GSString("Circles"), table), nullptr);
    EXPECT_EQ(GSRuntimeClass::FindInNameTable(GSString("Circ"), table), nullptr);
    EXPECT_STREQ(GSRuntimeClass::GetNameInTable(&TestShape::s_runtimeClass, table).CString(), "Shape");
    EXPECT_FALSE(GSRuntimeClass::GetNameInTable(&TestAbstract::s_runtimeClass, table).HasText());
}

TEST(ObjectModel, CloneOfAClassWithoutFactoryIsNull)
{
    TestAbstract abstract;
    EXPECT_EQ(abstract.Clone(), nullptr);
    TestShape shape;
    TestCircle circle;
    EXPECT_EQ(shape.CopyTo(&circle), 1);
}

TEST(ObjectModel, AutoreleaseWithoutPoolKeepsTheReference)
{
    auto* shape = new TestShape;
    shape->Retain();
    shape->Autorelease();
    // Had Autorelease given the reference up at once, the shape would already be deleted here. It
    // stays with the caller, who still has to release it.
    EXPECT_EQ(shape->RetainCount(), 1);
    shape->Release();
}
