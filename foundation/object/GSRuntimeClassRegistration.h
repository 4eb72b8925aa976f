#pragma once
// Registrations under a name of the class's own choosing. A class's record is normally made with
// GS_IMPLEMENT_RUNTIME_CLASS (GSObject.h), which registers the class's name as written. A nested
// class registers its short name without the enclosing class, since that is the name stored in
// archives; and a few classes name a more distant registered ancestor as their base. These
// macros give the name (an ASCII literal, compared case-sensitively and unique in the registry)
// and the base explicitly:
//
//     class CryptomattePanel { class Worker : public GSThreadActionObject {
//         GS_DECLARE_RUNTIME_CLASS(Worker) ... }; };
//     GS_IMPLEMENT_NAMED_RUNTIME_CLASS(CryptomattePanel::Worker, "Worker", GSThreadActionObject)
//
// A registration stores the base record's address, so a base whose own registration runs later
// (in a file linked after this one) is fine; nothing is looked up by name during static start-up.

#include "foundation/object/GSObject.h"

// A record with a factory that makes a default-constructed object of exactly this class.
#define GS_IMPLEMENT_NAMED_RUNTIME_CLASS(Class, Name, Base)                                                  \
    GSRuntimeClass Class::s_runtimeClass(Name, &Base::s_runtimeClass, &Class::CreateInstance);               \
    GSObject* Class::CreateInstance()                                                                        \
    {                                                                                                        \
        return new Class();                                                                                  \
    }

// A record without factory: the class cannot be created by name.
#define GS_IMPLEMENT_NAMED_ABSTRACT_RUNTIME_CLASS(Class, Name, Base)                                         \
    GSRuntimeClass Class::s_runtimeClass(Name, &Base::s_runtimeClass, nullptr);
