/*
 * Exercises object lifetime and object creation: reference counts, aggregation, owner locks,
 * closing, factories, the persistent layer and class id translation. Tracked objects report their
 * destruction to a DeletionLog, so a test can tell a leak (0) from a single deletion (1) or a
 * double one. Live objects and factories are kept in process-wide state, so the fixture shuts the
 * layer down before and after each of its tests. Shutdown succeeds once no live object is left,
 * which makes it a leak check as well.
 */
#include "storage/object/object_factory.h"
#include "storage/object/object_model.h"
#include "storage/object/object_registry.h"
#include "storage/stream/memory_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace {

/// Records every deletion of the test's objects.
struct DeletionLog {
    std::map<int, int> deletions; // id → times deleted

    // Looks the id up with find, because operator[] on the map would add an entry for an id that
    // was never deleted.
    int TimesDeleted(int id) const
    {
        const auto found = deletions.find(id);
        return found == deletions.end() ? 0 : found->second;
    }
};

// Counts Close calls and lets a test run code inside Close. It keeps a reference to the log, so
// the log must outlive the object.
class CTrackedObject : public SotObject {
public:
    CTrackedObject(int id, DeletionLog& log) : m_Id(id), m_Log(log) {}
    ~CTrackedObject() override { ++m_Log.deletions[m_Id]; }

    bool Close() override
    {
        ++m_CloseCount;
        // The hook runs after the count was raised and while the object is still closing, so it
        // can observe or re-enter that state.
        if (m_OnClose)
            m_OnClose(*this);
        return true;
    }

    int GetCloseCount() const { return m_CloseCount; }
    void SetOnClose(std::function<void(CTrackedObject&)> onClose)
    {
        m_OnClose = std::move(onClose);
    }

private:
    int m_Id;
    DeletionLog& m_Log;
    int m_CloseCount = 0;
    std::function<void(CTrackedObject&)> m_OnClose;
};

// The SvObject counterpart, for tests that need external references or an object for the layer to
// hold. Its deletions are logged under id 0.
class CTrackedSvObject : public SvObject {
public:
    explicit CTrackedSvObject(DeletionLog& log) : m_Log(log) {}
    ~CTrackedSvObject() override { ++m_Log.deletions[0]; }

    bool Close() override
    {
        ++m_CloseCount;
        return true;
    }

    int GetCloseCount() const { return m_CloseCount; }

private:
    DeletionLog& m_Log;
    int m_CloseCount = 0;
};

/// Every test starts and ends with no live object and no factory.
class ObjectModelTest : public ::testing::Test {
protected:
    // An object left over from an earlier test makes this fail, and the assertion then keeps the
    // test body from running on a dirty registry.
    void SetUp() override { ASSERT_TRUE(CPersistLayerData::Shutdown()); }
    void TearDown() override
    {
        // The counts are checked before Shutdown, because Shutdown releases objects held by the
        // layer and would hide that they were still alive.
        EXPECT_EQ(CObjectRegistry::Get().GetLiveCount(), 0);
        EXPECT_FALSE(CObjectRegistry::Get().HasLiveObjectList());
        EXPECT_TRUE(CPersistLayerData::Shutdown());
    }

    // The new object has no reference yet. A holder, a lock or a main object must take the first
    // one, or nothing will ever delete it.
    CTrackedObject* Make(int id) { return new CTrackedObject(id, m_Log); }

    // Belongs to the fixture so that it still exists when TearDown deletes the remaining factories
    // and the objects they keep.
    DeletionLog m_Log;
};

/// One aggregation set-up: objects 0..count-1, the links (main, aggregated), and which objects
/// are held from outside.
struct AggregateCase {
    const char* what;
    int count;
    std::vector<std::pair<int, int>> links;
    // An object not listed here lives through the reference that its main object takes when the
    // link is made.
    std::vector<int> held;
};

} // namespace

TEST_F(ObjectModelTest, ObjectsRegisterWhileTheyLive)
{
    {
        const CRefHolder<SotObject> a(Make(1));
        const CRefHolder<SotObject> b(Make(2));
        EXPECT_EQ(CObjectRegistry::Get().GetLiveCount(), 2);
        EXPECT_TRUE(CObjectRegistry::Get().HasLiveObjectList());
    }
    // Each holder had the sole reference, so leaving the scope deletes both objects.
    EXPECT_EQ(m_Log.TimesDeleted(1), 1);
    EXPECT_EQ(m_Log.TimesDeleted(2), 1);
}

TEST_F(ObjectModelTest, EveryAggregationAndReleaseOrderDeletesEachObjectOnce)
{
    const AggregateCase cases[] = {
        {"pair, both held", 2, {{0, 1}}, {0, 1}},
        {"pair, only the main object held", 2, {{0, 1}}, {0}},
        {"main with two aggregates, all held", 3, {{0, 1}, {0, 2}}, {0, 1, 2}},
        {"main with two aggregates, one held", 3, {{0, 1}, {0, 2}}, {0, 2}},
        {"chain of three, all held", 3, {{0, 1}, {1, 2}}, {0, 1, 2}},
        {"chain of three, ends held", 3, {{0, 1}, {1, 2}}, {0, 2}},
        {"two aggregates of which one has its own, all held",
         4,
         {{0, 1}, {0, 2}, {2, 3}},
         {0, 1, 2, 3}},
    };
    for (const AggregateCase& c : cases) {
        std::vector<int> order = c.held;
        // next_permutation visits all orders only when it starts from the sorted one. The table
        // gives 2 + 1 + 6 + 2 + 6 + 2 + 24 = 43 runs.
        std::sort(order.begin(), order.end());
        do {
            std::string trace = std::string(c.what) + ", released in the order";
            for (const int id : order)
                trace += " " + std::to_string(id);
            SCOPED_TRACE(trace);

            // Log and objects are new for each order, so the deletion counts of one run cannot
            // leak into the next.
            DeletionLog log;
            std::vector<CTrackedObject*> objects;
            std::map<int, CRefHolder<SotObject>> holders;
            for (int id = 0; id < c.count; ++id)
                objects.push_back(new CTrackedObject(id, log));
            // The outside references are taken before the links, so the links are made between
            // objects that already have their holders.
            for (const int id : c.held)
                holders[id] = CRefHolder<SotObject>(objects[id]);
            for (const auto& [main, aggregated] : c.links)
                objects[main]->AddAggregatedObject(*objects[aggregated]);

            for (const int id : order) {
                holders.erase(id);
                // Stops the test at once, since going on would release a holder whose object is
                // already gone.
                for (const auto& [heldId, holder] : holders)
                    ASSERT_EQ(log.TimesDeleted(heldId), 0) << "a held object was deleted";
            }
            for (int id = 0; id < c.count; ++id)
                EXPECT_EQ(log.TimesDeleted(id), 1) << "object " << id;
            EXPECT_EQ(CObjectRegistry::Get().GetLiveCount(), 0);
            EXPECT_FALSE(CObjectRegistry::Get().HasLiveObjectList());
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST_F(ObjectModelTest, MainObjectWaitsForItsHeldAggregate)
{
    CTrackedObject* a = Make(1);
    CTrackedObject* b = Make(2);
    CRefHolder<SotObject> holdA(a);
    CRefHolder<SotObject> holdB(b);
    a->AddAggregatedObject(*b);
    // One reference belongs to holdB and the other to the aggregation.
    EXPECT_EQ(b->GetRefCount(), 2);
    EXPECT_EQ(b->GetOutermostObject(), a);

    holdA.Clear();
    EXPECT_EQ(m_Log.TimesDeleted(1), 0); // kept alive for B
    EXPECT_EQ(b->GetRefCount(), 1);      // A gave up its reference instead

    holdB.Clear(); // B's last release goes to A, which deletes both
    EXPECT_EQ(m_Log.TimesDeleted(1), 1);
    EXPECT_EQ(m_Log.TimesDeleted(2), 1);
}

TEST_F(ObjectModelTest, RemovingAnAggregateReleasesItAndCutsTheLink)
{
    CTrackedObject* a = Make(1);
    CTrackedObject* b = Make(2);
    const CRefHolder<SotObject> holdA(a);
    const CRefHolder<SotObject> holdB(b);
    a->AddAggregatedObject(*b);
    a->RemoveAggregated(*b);
    // The aggregation's reference is gone and the holder's remains. Without that holder, removing
    // the aggregate would have deleted it.
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(b->GetOutermostObject(), b);
    // One entry remains although the only aggregate has been removed, so code must not take an
    // empty list as the sign of having no aggregates.
    EXPECT_EQ(a->GetAggregationList().size(), 1u);
}

TEST_F(ObjectModelTest, CastAggregateAsksTheMainObject)
{
    CTrackedObject* a = Make(1);
    SvObject* b = new SvObject();
    const CRefHolder<SotObject> holdA(a);
    a->AddAggregatedObject(*b);

    // Cast looks at the object itself and not at its aggregates, so A does not answer with B.
    EXPECT_EQ(a->Cast(SvObject::ClassFactory()), nullptr);
    EXPECT_EQ(b->Cast(SvObject::ClassFactory()), b);
    // B is a SotObject too, but the main object is asked first and its match wins.
    EXPECT_EQ(b->CastAggregate(SotObject::ClassFactory()), a);
    EXPECT_EQ(SotCast<SvObject>(b), b);
    EXPECT_EQ(SotCast<SvObject>(a), nullptr);

    // A null factory answers the object itself, with one reference added for the caller.
    SotObject* withRef = b->CastWithRef(nullptr);
    ASSERT_EQ(withRef, b);
    EXPECT_EQ(b->GetRefCount(), 2);
    // Gives back the reference from CastWithRef. Left in place, it would keep B alive and TearDown
    // would report a live object.
    b->ReleaseRef();
}

TEST_F(ObjectModelTest, LastOwnerUnlockClosesOnceAndOnlyWithoutLocks)
{
    CTrackedObject* object = Make(1);
    const CRefHolder<SotObject> hold(object);
    // The result is the number of owner locks now held. Each lock also takes a reference, so the
    // holder and two locks make 3.
    EXPECT_EQ(object->SetOwnerLock(true, false, false), 1);
    EXPECT_EQ(object->SetOwnerLock(true, false, false), 2);
    EXPECT_EQ(object->GetRefCount(), 3);
    EXPECT_EQ(object->SetOwnerLock(false, false, true), 1);
    EXPECT_EQ(object->GetCloseCount(), 0);
    // The count reaches 0 here, which triggers Close. The unlock before it left one lock and so
    // did not close.
    EXPECT_EQ(object->SetOwnerLock(false, false, true), 0);
    EXPECT_EQ(object->GetCloseCount(), 1);
    EXPECT_EQ(object->GetRefCount(), 1);

    // With a lock taken, the last owner unlock does not close; the last unlock does.
    object->Lock(true);
    object->SetOwnerLock(true, false, false);
    object->SetOwnerLock(false, false, true);
    EXPECT_EQ(object->GetCloseCount(), 1);
    object->Lock(false);
    EXPECT_EQ(object->GetCloseCount(), 2);
    EXPECT_EQ(object->GetRefCount(), 1);
}

TEST_F(ObjectModelTest, CloseDoesNotRunInsideItself)
{
    CTrackedObject* object = Make(1);
    const CRefHolder<SotObject> hold(object);
    // Starts as true, so a false afterwards can only come from the nested call.
    bool nestedAnswer = true;
    object->SetOnClose([&](CTrackedObject& self) { nestedAnswer = self.CloseOnce(); });
    EXPECT_TRUE(object->CloseOnce());
    EXPECT_FALSE(nestedAnswer);
    // The nested CloseOnce was turned away before reaching Close, so the count stays at 1.
    EXPECT_EQ(object->GetCloseCount(), 1);
}

TEST_F(ObjectModelTest, UnlockingTheLastReferenceDeletesAfterClosing)
{
    CTrackedObject* object = Make(1);
    object->SetOwnerLock(true, false, false); // the only reference
    // Runs inside Close and checks that the object still exists at that moment.
    object->SetOnClose([&](CTrackedObject&) { EXPECT_EQ(m_Log.TimesDeleted(1), 0); });
    // Closes first and then drops the last reference, which deletes the object. The pointer must
    // not be used after this line.
    object->SetOwnerLock(false, false, true);
    EXPECT_EQ(m_Log.TimesDeleted(1), 1);
}

TEST_F(ObjectModelTest, ExternalReferencesCountWithTheOwnerLock)
{
    DeletionLog log;
    auto* object = new CTrackedSvObject(log);
    const CRefHolder<SotObject> hold(object);
    object->ReleaseExternalRef(); // none taken: nothing happens
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->GetExternalRefCount(), 0u);

    // The first owner lock raises the external count to 1 and the reference count by one.
    object->SetOwnerLock(true, false, false);
    EXPECT_EQ(object->GetExternalRefCount(), 1u);
    EXPECT_EQ(object->GetRefCount(), 2);
    // This second lock, taken with the second argument set, adds a reference but no external one.
    object->SetOwnerLock(true, true, false);
    EXPECT_EQ(object->GetExternalRefCount(), 1u);
    EXPECT_EQ(object->GetRefCount(), 3);
    object->SetOwnerLock(false, true, true);
    object->SetOwnerLock(false, false, true);
    EXPECT_EQ(object->GetExternalRefCount(), 0u);
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->GetCloseCount(), 1);
}

TEST_F(ObjectModelTest, FactoriesAreMadeOnceAndFoundByClassId)
{
    const CClassId sotId(0xF44B7830, 0xF83C, 0x11D0, 0xAA, 0xA1, 0x00, 0xA0, 0x24, 0x9D, 0x55,
                         0x90);
    // A factory is registered by the first ClassFactory call, so the lookup finds nothing before
    // that.
    EXPECT_EQ(CObjectFactory::FindFactory(sotId), nullptr);
    CObjectFactory* sot = SotObject::ClassFactory();
    EXPECT_EQ(SotObject::ClassFactory(), sot);
    // Two calls have been made by now, and the second answered the existing factory without adding
    // another.
    EXPECT_EQ(CObjectRegistry::Get().GetFactories().size(), 1u);
    EXPECT_EQ(CObjectFactory::FindFactory(sotId), sot);
    EXPECT_EQ(CObjectFactory::FindFactory(CClassId()), nullptr);
    EXPECT_EQ(sot->GetClassName(), "SotObject");

    CObjectFactory* sv = SvObject::ClassFactory();
    ASSERT_EQ(sv->GetSuperFactories().size(), 1u);
    EXPECT_EQ(sv->GetSuperFactories()[0], sot);
    EXPECT_TRUE(sv->IsDerivedFrom(*sot));
    EXPECT_FALSE(sot->IsDerivedFrom(*sv));
    EXPECT_TRUE(SvFactory_Impl::ClassFactory()->IsDerivedFrom(*sot));
    // The text mixes cases: the first three groups are in upper case, the last two in lower case.
    EXPECT_EQ(sv->GetClassId().GetHexText(), "7F7E0E60-C32D-101B-804c-04021c007002");
}

TEST_F(ObjectModelTest, TypeTagsFollowTheFactoryClasses)
{
    CObjectFactory* sot = SotObject::ClassFactory();
    CObjectFactory* sv = SvObject::ClassFactory();
    // Tags do not follow C++ inheritance all the way. A persistent factory matches its own tag and
    // those up to CPersistFactory, but not the tag of CObjectFactory, so that tag cannot serve as
    // a test for any factory.
    EXPECT_TRUE(sot->IsOf(CObjectFactory::Tag()));
    EXPECT_FALSE(sot->IsOf(CPersistFactory::Tag()));
    EXPECT_TRUE(sv->IsOf(CPersistFactory::Tag()));
    EXPECT_TRUE(sv->IsOf(CPersistFactoryWithList::Tag()));
    EXPECT_FALSE(sv->IsOf(CObjectFactory::Tag()));

    const CPersistFactory persist(CClassId(), "persist", nullptr);
    EXPECT_FALSE(persist.IsOf(CObjectFactory::Tag()));
    EXPECT_TRUE(persist.IsOf(CPersistFactory::Tag()));
}

TEST_F(ObjectModelTest, FactoriesMakeObjectsOfTheirClass)
{
    SotObject* sotPart = nullptr;
    SotObject* made = SvObject::ClassFactory()->CreateInstance(&sotPart);
    ASSERT_NE(made, nullptr);
    // The object is answered twice, as the result and through the out parameter, and both are the
    // same pointer here.
    EXPECT_EQ(sotPart, made);
    const CRefHolder<SotObject> hold(made);
    EXPECT_EQ(made->GetFactory(), SvObject::ClassFactory());
    EXPECT_NE(SotCast<SvObject>(made), nullptr);
}

TEST_F(ObjectModelTest, FactoryObjectIsNeitherLiveNorReleased)
{
    SotObject* made = SvFactory_Impl::ClassFactory()->CreateInstance(nullptr);
    auto* impl = dynamic_cast<SvFactory_Impl*>(made);
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->GetValue(), 0u);
    // Unlike ordinary objects, this one exists without being counted as live, so it would not hold
    // up a shutdown.
    EXPECT_EQ(CObjectRegistry::Get().GetLiveCount(), 0);
    impl->AddRef();
    impl->ReleaseRef(); // does not delete
    EXPECT_EQ(impl->Cast(SvObject::ClassFactory()), impl);
    delete impl; // its creator deletes it
}

TEST_F(ObjectModelTest, ShutdownWaitsForTheLastObjectAndDeletesTheNewestFactoryFirst)
{
    std::vector<std::string> deleted;
    class CLoggedFactory : public CObjectFactory {
    public:
        CLoggedFactory(std::string name, std::vector<std::string>& log)
            : CObjectFactory(CClassId(), name, nullptr), m_Log(log)
        {
        }
        // Records the name while the base part, which stores it, still exists. The order of the
        // entries is the order of deletion.
        ~CLoggedFactory() override { m_Log.push_back(GetClassName()); }

    private:
        std::vector<std::string>& m_Log;
    };
    CObjectFactory* home = nullptr;
    CObjectRegistry& registry = CObjectRegistry::Get();
    registry.AddFactory(std::make_unique<CLoggedFactory>("first", deleted), nullptr);
    // The registry writes the factory's address to home and must clear it on deletion, or home
    // would be left dangling.
    registry.AddFactory(std::make_unique<CLoggedFactory>("second", deleted), &home);
    EXPECT_NE(home, nullptr);
    CObjectFactory* sot = SotObject::ClassFactory();

    CRefHolder<SotObject> alive(new SotObject());
    // A live object makes Shutdown fail as a whole: no factory is deleted and the known pointers
    // stay valid.
    EXPECT_FALSE(registry.Shutdown());
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(SotObject::ClassFactory(), sot);

    alive.Clear();
    EXPECT_TRUE(registry.Shutdown());
    // The factory of SotObject was added last and goes first, but it does not log, so "second" and
    // "first" are the two entries.
    EXPECT_EQ(deleted, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(home, nullptr);
    EXPECT_TRUE(registry.GetFactories().empty());
}

TEST_F(ObjectModelTest, PersistLayerShutdownReleasesHeldObjectsAndRevokes)
{
    DeletionLog log;
    CPersistLayerData& layer = CPersistLayerData::Get();
    // The layer's reference is the only one, so the object's life depends on the layer from here
    // on.
    layer.HoldObject(*new CTrackedSvObject(log));
    auto* sv = static_cast<CPersistFactory*>(SvObject::ClassFactory());
    sv->Register();
    EXPECT_EQ(CObjectRegistry::Get().GetLiveCount(), 1);

    // The layer has to give up its held object before the registry shuts down, because a live
    // object would block that step.
    EXPECT_TRUE(CPersistLayerData::Shutdown());
    EXPECT_EQ(log.TimesDeleted(0), 1);
    EXPECT_FALSE(CPersistLayerData::Exists());
    EXPECT_TRUE(CObjectRegistry::Get().GetFactories().empty());
}

TEST_F(ObjectModelTest, PersistLayerStaysWhileObjectsLive)
{
    const CRefHolder<SotObject> alive(new SvObject());
    CPersistLayerData::Get();
    // This reference belongs to the test and not to the layer, so the layer cannot release it and
    // has to stay.
    EXPECT_FALSE(CPersistLayerData::Shutdown());
    EXPECT_TRUE(CPersistLayerData::Exists());
}

TEST(ClassIdTranslationTest, TheEmptyTableAnswersItsInput)
{
    const CClassId id(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    EXPECT_TRUE(GetClassIdTranslationTable().IsEmpty());
    EXPECT_EQ(TranslateClassId(id), id);
    // Besides 0, the versions are pairs on either side of the limits 3450, 3580 and 99990, where
    // the chosen column changes.
    for (const long version : {0L, 3450L, 3451L, 3580L, 3581L, 99990L, 99991L}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(TranslateClassId(id, version), id);
    }
    EXPECT_TRUE(GetClassIdOfKey(5).IsEmpty());
}

namespace {

/// The class of a singleton factory: casts to its own factory and counts its instances.
class CSingletonObject : public SvObject {
public:
    explicit CSingletonObject(DeletionLog& log) : m_Log(log) { ++s_Made; }
    ~CSingletonObject() override { ++m_Log.deletions[7]; }

    static CObjectFactory* s_Factory; // cleared when the registry deletes the factory
    // Create has the fixed signature of a create function and no parameter for the log, so the log
    // reaches it through this static. It must be set before the first request.
    static DeletionLog* s_Log;
    static int s_Made;

    static SotObject* Create(SotObject** sotPart)
    {
        auto* object = new CSingletonObject(*s_Log);
        if (sotPart != nullptr)
            *sotPart = object;
        return object;
    }

    CObjectFactory* GetFactory() const override { return s_Factory; }
    SotObject* Cast(const CObjectFactory* factory) override
    {
        // s_Factory is null while no factory is registered. Without the null check, a null
        // argument would match it then.
        if (factory != nullptr && factory == s_Factory)
            return this;
        return SvObject::Cast(factory);
    }

private:
    DeletionLog& m_Log;
};

CObjectFactory* CSingletonObject::s_Factory = nullptr;
DeletionLog* CSingletonObject::s_Log = nullptr;
int CSingletonObject::s_Made = 0;

const CClassId kSingletonClassId(0x1234ABCD, 0x0102, 0x0304, 1, 2, 3, 4, 5, 6, 7, 8);

/// Registers a singleton factory for CSingletonObject with the registry.
CSingletonFactory& AddSingletonFactory(DeletionLog& log)
{
    CSingletonObject::s_Log = &log;
    // Statics outlive a test, so the count is reset for each new factory.
    CSingletonObject::s_Made = 0;
    // The registry owns the factory from here on. It fills s_Factory now and clears it when it
    // deletes the factory.
    CObjectFactory& added = CObjectRegistry::Get().AddFactory(
        std::make_unique<CSingletonFactory>(kSingletonClassId, "Singleton",
                                            &CSingletonObject::Create),
        &CSingletonObject::s_Factory);
    // Links the factory to SvObject's, through which IsDerivedFrom also reaches the factory of
    // SotObject.
    added.AddSuperFactory(*SvObject::ClassFactory());
    return static_cast<CSingletonFactory&>(added);
}

} // namespace

TEST_F(ObjectModelTest, SingletonFactoryMakesOneObjectAndAnswersItForEveryRequest)
{
    CSingletonFactory& factory = AddSingletonFactory(m_Log);
    EXPECT_TRUE(factory.IsOf(CSingletonFactory::Tag()));
    EXPECT_TRUE(factory.IsOf(CPersistFactory::Tag()));
    EXPECT_FALSE(factory.IsOf(CObjectFactory::Tag()));
    EXPECT_FALSE(factory.IsOf(CPersistFactoryWithList::Tag()));
    // The object is made on the first request, not when the factory is added.
    EXPECT_EQ(factory.GetInstance(), nullptr);

    SotObject* firstPart = nullptr;
    SotObject* first = factory.CreateInstance(&firstPart);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(firstPart, first);
    EXPECT_EQ(factory.GetInstance(), first);

    {
        // A caller's references come and go; the factory's keeps the object.
        const CRefHolder<SotObject> held(factory.CreateInstance(nullptr));
        EXPECT_EQ(held.Get(), first);
    }
    SotObject* againPart = nullptr;
    EXPECT_EQ(factory.CreateInstance(&againPart), first);
    EXPECT_EQ(againPart, first);
    // Three requests were made, and the create function ran for the first one alone.
    EXPECT_EQ(CSingletonObject::s_Made, 1);
    EXPECT_EQ(m_Log.TimesDeleted(7), 0);
    EXPECT_EQ(CObjectFactory::FindFactory(kSingletonClassId), &factory);
    EXPECT_TRUE(factory.IsDerivedFrom(*SotObject::ClassFactory()));

    // The persistent layer's shutdown gives the object up, so the registry can shut down.
    factory.Register();
    EXPECT_TRUE(CPersistLayerData::Shutdown());
    EXPECT_EQ(m_Log.TimesDeleted(7), 1);
    EXPECT_EQ(CSingletonObject::s_Factory, nullptr);
}

TEST_F(ObjectModelTest, SingletonFactoryAnswersTheKeptObjectCastToItsClass)
{
    // A create function whose object is not of the factory's class: the first request answers
    // what the function made, later ones that object's cast, which is none.
    static DeletionLog* s_Log = nullptr;
    s_Log = &m_Log;
    // The lambda must not capture anything to be usable as a plain create function, hence the
    // static log pointer. The factory is a local, so its kept object is gone before TearDown
    // counts live objects.
    CSingletonFactory factory(CClassId(), "Foreign", [](SotObject** sotPart) -> SotObject* {
        auto* object = new CTrackedObject(3, *s_Log);
        if (sotPart != nullptr)
            *sotPart = object;
        return object;
    });
    SotObject* made = factory.CreateInstance(nullptr);
    ASSERT_NE(made, nullptr);
    SotObject* keptPart = nullptr;
    EXPECT_EQ(factory.CreateInstance(&keptPart), nullptr);
    // The result and the out parameter differ here: the cast fails, yet the kept object is still
    // reported through the parameter.
    EXPECT_EQ(keptPart, made);

    // No one else holds a reference, so giving up the factory's one deletes the object and makes
    // the factory ready to create anew.
    factory.ReleaseInstance();
    EXPECT_EQ(m_Log.TimesDeleted(3), 1);
    EXPECT_EQ(factory.GetInstance(), nullptr);
    EXPECT_NE(factory.CreateInstance(nullptr), nullptr); // a new one, freed with the factory
}

TEST_F(ObjectModelTest, SingletonFactoryWithoutACreateFunctionKeepsNothing)
{
    CSingletonFactory factory(CClassId(), "Empty", nullptr);
    static char marker = 0;
    // The pointer is not dereferenced. It just has to be non-null before the call, so that the
    // null afterwards is known to have been written.
    SotObject* part = reinterpret_cast<SotObject*>(&marker); // overwritten with the kept object
    EXPECT_EQ(factory.CreateInstance(&part), nullptr);
    EXPECT_EQ(part, nullptr);
    EXPECT_EQ(factory.GetInstance(), nullptr);
}

TEST_F(ObjectModelTest, CreationAndLoadingByClassIdAnswerNoObject)
{
    DeletionLog log;
    AddSingletonFactory(log);
    // Covers an empty id, three ids with registered factories and an unknown one. The empty answer
    // therefore does not depend on a factory being absent.
    const CClassId ids[] = {CClassId(), kSingletonClassId, SvObject::ClassFactory()->GetClassId(),
                            SotObject::ClassFactory()->GetClassId(),
                            CClassId(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9)};
    for (const CClassId& id : ids) {
        SCOPED_TRACE(id.GetHexText());
        EXPECT_EQ(CreateObjectByClassId(id).Get(), nullptr);
    }
    // Loading reads nothing: the stream stays where it was, without an error.
    std::uint8_t bytes[20] = {0x30, 0x78, 0x83};
    CMemoryStream stream(bytes, sizeof bytes, 1);
    // Starting away from 0 lets the test tell an untouched position from a rewound one.
    stream.Seek(2);
    EXPECT_EQ(LoadObjectFromStream(stream).Get(), nullptr);
    EXPECT_EQ(stream.Tell(), 2U);
    EXPECT_EQ(stream.GetError(), kStreamNoError);
    // Shows that the registered create function was not called at all, rather than called with its
    // object thrown away.
    EXPECT_EQ(CSingletonObject::s_Made, 0);
    EXPECT_EQ(CObjectRegistry::Get().GetLiveCount(), 0);
}

TEST(AppDataTest, SlotsExistFrom0To52AndTheLayerRecordLivesInSlot18)
{
    EXPECT_EQ(GetAppData(-1), nullptr);
    EXPECT_EQ(GetAppData(53), nullptr);
    ASSERT_NE(GetAppData(0), nullptr);
    ASSERT_NE(GetAppData(52), nullptr);
    // The 53 slots lie next to each other, so the distance between the first and the last is 52.
    EXPECT_EQ(GetAppData(52) - GetAppData(0), 52);

    // This test does not use the fixture, so it has to empty the layer's slot itself.
    ASSERT_TRUE(CPersistLayerData::Shutdown());
    EXPECT_EQ(*GetAppData(kPersistLayerAppDataSlot), nullptr);
    // Get creates the record when there is none and stores its address in the slot. Shutdown sets
    // the slot back to null.
    CPersistLayerData& layer = CPersistLayerData::Get();
    EXPECT_EQ(*GetAppData(kPersistLayerAppDataSlot), &layer);
    EXPECT_TRUE(CPersistLayerData::Shutdown());
    EXPECT_EQ(*GetAppData(kPersistLayerAppDataSlot), nullptr);
}

TEST(ClassIdTranslationTest, RowsAnswerTheColumnOfTheFileFormatVersion)
{
    const CClassId a0(0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const CClassId a1(0xA1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const CClassId a2(0xA2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const CClassId a3(0xA3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const CClassId b0(0xB0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const CClassId other(0xCC, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // Each row holds one class in four columns, each with an id and a key. The second row repeats
    // its id under different keys, so a key lookup must work even where the ids do not differ.
    const ClassIdTranslationRow rows[] = {
        {{{a0, 10, 0}, {a1, 11, 0}, {a2, 12, 0}, {a3, 13, 0}}},
        {{{b0, 20, 0}, {b0, 21, 0}, {b0, 22, 0}, {b0, 23, 0}}},
    };
    const ClassIdTranslationTable table(rows);

    // Without a version, an id found in a row is answered with that row's last column.
    EXPECT_EQ(table.Translate(a0), a3);
    EXPECT_EQ(table.Translate(a2), a3);
    EXPECT_EQ(table.Translate(other), other);

    // Column 0 applies up to version 3450, column 1 up to 3580 and column 2 up to 99990. For
    // example, a3 at 3451 gives a1.
    const struct {
        long version;
        CClassId expected;
    } cases[] = {{0, a0},    {3450, a0},  {3451, a1},  {3580, a1},
                 {3581, a2}, {99990, a2}, {99991, a3}, {200000, a3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Any id of the row finds it; above 99990 the given id itself is answered.
        EXPECT_EQ(table.Translate(a3, c.version), c.expected);
        EXPECT_EQ(table.Translate(other, c.version), other);
    }
    // Above 99990 nothing is translated, so a0 stays a0, whereas the call without a version turns
    // it into a3.
    EXPECT_EQ(table.Translate(a0, 99991), a0);
    EXPECT_EQ(table.GetClassIdOfKey(12), a2);
    EXPECT_EQ(table.GetClassIdOfKey(23), b0);
    EXPECT_TRUE(table.GetClassIdOfKey(99).IsEmpty());
    // The rows went into a local table, and the shared one must remain empty.
    EXPECT_TRUE(GetClassIdTranslationTable().IsEmpty());
}
