/*
 * Defines a small family of classes, registers them with the runtime class macros and checks what
 * the registry then answers about them. The macros tie each registered class to a static record,
 * s_runtimeClass, and the tests compare records by address. Kind checks follow the base named at
 * registration, not the C++ base, so the two can differ on purpose here. The first tests look at
 * single classes by name lookup, creation, kind and cloning. The last one walks the whole
 * registry, so it also judges each class that the rest of the test program registers.
 */
#include "foundation/object/GSRuntimeClassRegistration.h"

#include "foundation/string/GSString.h"
#include "foundation/thread/GSThreadActionObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

// The families of the tests, mirroring the registration rules: a nested class under its short
// name, a class registered with a more distant ancestor as its base, an unregistered subclass,
// and classes without factory.
class RegistrationTestImport : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(RegistrationTestImport)
};

class RegistrationTestIcoCur : public RegistrationTestImport
{
    GS_DECLARE_RUNTIME_CLASS(RegistrationTestIcoCur)
};

class RegistrationTestCursor : public RegistrationTestIcoCur
{
    GS_DECLARE_RUNTIME_CLASS(RegistrationTestCursor)
};

class RegistrationTestUnregistered : public RegistrationTestCursor
{
};

// Only a scope for the nested class: it is no GSObject and has no record of its own.
class RegistrationTestPanel
{
public:
    class NestedTestWorker : public GSThreadActionObject
    {
        GS_DECLARE_RUNTIME_CLASS(NestedTestWorker)

    public:
        void Execute() override {}
    };
};

// A derived class whose registration comes first in this file: its base link is the address of
// a record whose own registration runs later.
class RegistrationTestLeaf : public RegistrationTestImport
{
    GS_DECLARE_RUNTIME_CLASS(RegistrationTestLeaf)
};

// Keep this above the registration of RegistrationTestImport; below it, the test for a base
// registered later would no longer cover that case.
GS_IMPLEMENT_RUNTIME_CLASS(RegistrationTestLeaf, RegistrationTestImport)
GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(RegistrationTestImport, GSObject)
GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(RegistrationTestIcoCur, RegistrationTestImport)
// Registered with its grandparent as base, as CursorImport is.
GS_IMPLEMENT_NAMED_RUNTIME_CLASS(RegistrationTestCursor, "RegistrationTestCursor", RegistrationTestImport)
GS_IMPLEMENT_NAMED_RUNTIME_CLASS(RegistrationTestPanel::NestedTestWorker, "NestedTestWorker",
                                 GSThreadActionObject)

TEST(RegisteredClasses, ANestedClassIsFoundOnlyUnderItsShortName)
{
    const GSRuntimeClass* record = GSRuntimeClass::FindByName("NestedTestWorker");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record, &RegistrationTestPanel::NestedTestWorker::s_runtimeClass);
    EXPECT_EQ(GSRuntimeClass::FindByName("RegistrationTestPanel::NestedTestWorker"), nullptr);
    GSObject* object = GSRuntimeClass::CreateObjectByName(GSString("NestedTestWorker"));
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsMemberOfClass(record));
    EXPECT_TRUE(object->IsKindOfClass(&GSThreadActionObject::s_runtimeClass));
    EXPECT_TRUE(object->IsKindOfClass(&GSActionObject::s_runtimeClass));
    delete object;
}

TEST(RegisteredClasses, LookupsAreCaseSensitiveAndRecordsWithoutFactoryCreateNothing)
{
    EXPECT_EQ(GSRuntimeClass::FindByName("nestedtestworker"), nullptr);
    const GSRuntimeClass* root = GSRuntimeClass::FindByName("GSObject");
    ASSERT_EQ(root, &GSObject::s_runtimeClass);
    EXPECT_EQ(root->Base(), nullptr);
    // The record is found, but with no factory behind it creation by name gives null, just as the
    // two cases below do.
    EXPECT_EQ(GSRuntimeClass::CreateObjectByName(GSString("GSObject")), nullptr);
    const GSRuntimeClass* abstract = GSRuntimeClass::FindByName("RegistrationTestImport");
    ASSERT_NE(abstract, nullptr);
    EXPECT_EQ(abstract->GetFactory(), nullptr);
    EXPECT_EQ(GSRuntimeClass::CreateObjectByName(GSString("RegistrationTestImport")), nullptr);
    EXPECT_EQ(GSRuntimeClass::CreateObjectByName(GSString("GSThreadActionObject")), nullptr);
    // A null name is answered like an unknown one, with null.
    EXPECT_EQ(GSRuntimeClass::FindByName(static_cast<const char*>(nullptr)), nullptr);
}

TEST(RegisteredClasses, ARegisteredDistantBaseDecidesTheKind)
{
    RegistrationTestCursor cursor;
    EXPECT_TRUE(cursor.IsKindOfClass(&RegistrationTestImport::s_runtimeClass));
    // In C++ the cursor derives from RegistrationTestIcoCur, but its registered chain runs
    // RegistrationTestCursor, RegistrationTestImport, GSObject and so steps over that class.
    EXPECT_FALSE(cursor.IsKindOfClass(&RegistrationTestIcoCur::s_runtimeClass));
    EXPECT_TRUE(cursor.IsKindOfClass(&GSObject::s_runtimeClass));
}

TEST(RegisteredClasses, AnUnregisteredSubclassReportsItsNearestRegisteredAncestor)
{
    RegistrationTestUnregistered object;
    // The subclass has no declaring macro, so it inherits the ancestor's answer.
    EXPECT_EQ(object.GetRuntimeClass(), &RegistrationTestCursor::s_runtimeClass);
    EXPECT_TRUE(object.IsMemberOfClass(&RegistrationTestCursor::s_runtimeClass));
    // Its copy through the ancestor's factory is of the ancestor's class.
    GSObject* clone = object.Clone();
    ASSERT_NE(clone, nullptr);
    // Only dynamic_cast can tell the two classes apart here, because both report the record of
    // RegistrationTestCursor.
    EXPECT_EQ(dynamic_cast<RegistrationTestUnregistered*>(clone), nullptr);
    EXPECT_NE(dynamic_cast<RegistrationTestCursor*>(clone), nullptr);
    delete clone;
}

TEST(RegisteredClasses, ABaseRegisteredLaterInTheFileIsLinkedByAddress)
{
    const GSRuntimeClass* leaf = GSRuntimeClass::FindByName("RegistrationTestLeaf");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->Base(), GSRuntimeClass::FindByName("RegistrationTestImport"));
    EXPECT_TRUE(leaf->IsSubclassOf(&GSObject::s_runtimeClass));
}

TEST(RegisteredClasses, CloneOfAnObjectWithoutFactoryIsNull)
{
    // Registered as abstract means only that there is no factory; C++ can still construct the
    // class directly.
    RegistrationTestIcoCur object;
    EXPECT_EQ(object.Clone(), nullptr);
}

// Every registration of the program keeps the rules: unique names, registered bases, base chains
// ending at GSObject, and factories that make objects of exactly their class.
TEST(RegisteredClasses, EveryRegistrationKeepsTheRegistryRules)
{
    std::int64_t count = GSRuntimeClass::RegisteredCount();
    // With an empty registry the loop would check nothing and the test would pass.
    ASSERT_GT(count, 0);
    std::set<std::string> names;
    for (std::int64_t i = 0; i < count; ++i) {
        const GSRuntimeClass* record = GSRuntimeClass::RegisteredAt(i);
        ASSERT_NE(record, nullptr);
        std::string name = record->Name();
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second) << "registered twice";
        if (i > 0) {
            // Records come in strictly ascending byte order of their names; the first has no
            // predecessor to compare with.
            EXPECT_LT(std::strcmp(GSRuntimeClass::RegisteredAt(i - 1)->Name(), record->Name()), 0);
        }
        for (char c : name)
            EXPECT_TRUE(static_cast<unsigned char>(c) > 32 && static_cast<unsigned char>(c) < 127);
        EXPECT_EQ(name.find("::"), std::string::npos);
        EXPECT_EQ(GSRuntimeClass::FindByName(record->Name()), record);

        int links = 0;
        // Starting at the record itself lets GSObject, which has no base, pass the check after the
        // loop.
        const GSRuntimeClass* last = record;
        for (const GSRuntimeClass* base = record->Base(); base; base = base->Base()) {
            EXPECT_EQ(GSRuntimeClass::FindByName(base->Name()), base)
                << "base not registered: " << base->Name();
            last = base;
            // Stops a circular chain: 63 links pass, the 64th ends the test instead of looping
            // forever.
            ASSERT_LT(++links, 64) << "base chain without end";
        }
        EXPECT_EQ(last, &GSObject::s_runtimeClass);

        // Null is accepted here, since records without a factory create nothing.
        if (GSObject* object = record->CreateObject()) {
            EXPECT_EQ(object->GetRuntimeClass(), record);
            object->Retain();
            object->Release();
        }
    }
}
