/*
 * Exercises the object model: class records, creation and destruction through its hooks, the class
 * registry, delegates and the scope-bound owners. The sample classes append to the shared GLog
 * from their hooks and destructors, and tests compare the log as a whole, which checks the order
 * and number of calls at once. GLog outlives a test, so a test that reads it clears it first,
 * often again just before the step it examines. The registry is shared as well, and the tests that
 * add classes to it take them out again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rtl/RTL.Delegates.h"
#include "rtl/RTL.Objects.h"

namespace {
std::vector<String> GLog;

class TShape : public TObject {
  ZCL_CLASS(TShape, TObject)
 public:
  ~TShape() override { GLog.push_back(u"~TShape"); }
  // Runs once the object is complete, so ClassName() and CreateStyle() reach the most derived
  // class; called from the TShape constructor, virtual calls would stop at TShape.
  void AfterConstruction() override {
    inherited::AfterConstruction();
    GLog.push_back(u"After:" + ClassName());
    CreateStyle();
  }
  // Runs before any destructor, while the object is still whole, so the log shows the derived
  // name.
  void BeforeDestruction() override { GLog.push_back(u"Before:" + ClassName()); }
  // A factory the base calls; a derived class's override must run.
  virtual void CreateStyle() { GLog.push_back(u"TShape.CreateStyle"); }
};

class TCircle : public TShape {
  ZCL_CLASS(TCircle, TShape)
 public:
  ~TCircle() override { GLog.push_back(u"~TCircle"); }
  void CreateStyle() override { GLog.push_back(u"TCircle.CreateStyle"); }
};

// Corners() stays pure, so no object of this class can exist, yet it has a class record whose
// IsAbstract() is true.
class TAbstractShape : public TShape {
  ZCL_CLASS(TAbstractShape, TShape)
 public:
  virtual int Corners() const = 0;
};

// A hierarchy whose constructor takes arguments.
class TNode : public TObject {
  ZCL_CLASS(TNode, TObject)
 public:
  using TCreateSignature = void(TNode* AParent, const String& AText);
  // The parameters match TCreateSignature, which is what a class reference needs to create a node
  // with arguments. There is no default constructor, so Create() without arguments has to fail for
  // this hierarchy.
  TNode(TNode* AParent, const String& AText) : Parent(AParent), Text(AText) {}
  TNode* Parent;
  String Text;
  bool Constructed = false;
  // The flag shows whether an object went through the creation hook; one constructed directly,
  // such as the root node in the test below, keeps false.
  void AfterConstruction() override { Constructed = true; }
};

class TLeaf : public TNode {
  ZCL_CLASS(TLeaf, TNode)
 public:
  using TNode::TNode;
};

// A hierarchy with a class-level virtual operation, called on a class reference.
class TCodecRecord : public TClassRecord {
 public:
  using TClassRecord::TClassRecord;
  // Static functions cannot be virtual, so the virtual operation lives on the record, and a class
  // reference dispatches through it.
  virtual String Extension() const = 0;
};
// Forwards the virtual call to the static function of T. A class that declares no Extension() of
// its own gets its ancestor's through normal name lookup.
template <class T>
class TCodecRecordOf : public TClassRecordOf<T, TCodecRecord> {
 public:
  using TClassRecordOf<T, TCodecRecord>::TClassRecordOf;
  String Extension() const override { return T::Extension(); }
};
class TCodec : public TObject {
  ZCL_CLASS(TCodec, TObject)
 public:
  // Selects the record type for this class and, by inheritance, for TPngCodec, which is why their
  // StaticClass() can be stored in a TCodecClass.
  template <class T>
  using TMetaClassFor = TCodecRecordOf<T>;
  static String Extension() { return u""; }
};
class TPngCodec : public TCodec {
  ZCL_CLASS(TPngCodec, TCodec)
 public:
  // Hides the base function rather than overriding it; the record finds this one because it names
  // T explicitly.
  static String Extension() { return u".png"; }
};
using TCodecClass = const TCodecRecord*;

class TFailing : public TObject {
  ZCL_CLASS(TFailing, TObject)
 public:
  ~TFailing() override { GLog.push_back(u"~TFailing"); }
  // Throws after construction has finished, so the destructor must run and log its entry.
  void AfterConstruction() override { throw EInvalidOperation(u"no"); }
};
}  // namespace

TEST(Objects, ClassRecordsDescribeTheHierarchy) {
  TClass circle = TCircle::StaticClass();
  EXPECT_EQ(circle->ClassName(), u"TCircle");
  // Compares addresses, which works because a class has one record.
  EXPECT_EQ(circle->ClassParent(), TShape::StaticClass());
  EXPECT_EQ(TShape::StaticClass()->ClassParent(), TObject::StaticClass());
  EXPECT_EQ(TObject::StaticClass()->ClassParent(), nullptr);
  EXPECT_TRUE(circle->InheritsFrom(TObject::StaticClass()));
  EXPECT_TRUE(circle->InheritsFrom(circle));
  EXPECT_FALSE(TShape::StaticClass()->InheritsFrom(circle));
  EXPECT_FALSE(circle->InheritsFrom(nullptr));
  EXPECT_TRUE(circle->ClassNameIs(u"tcircle"));
  EXPECT_TRUE(TAbstractShape::StaticClass()->IsAbstract());
  EXPECT_FALSE(circle->IsAbstract());

  // The static type is TShape on purpose: the answers below must come from the object, not from
  // the pointer's type.
  TShape* shape = Create<TCircle>();
  EXPECT_EQ(shape->ClassType(), circle);
  EXPECT_EQ(shape->ClassName(), u"TCircle");
  EXPECT_EQ(shape->ToString(), u"TCircle");
  EXPECT_TRUE(shape->Equals(shape));
  EXPECT_FALSE(shape->Equals(nullptr));
  Free(shape);
}

TEST(Objects, CreateRunsAfterConstructionWithTheOverrideAndFreeRunsBeforeDestructionFirst) {
  GLog.clear();
  TShape* shape = Create<TCircle>();
  // The style entry comes from TCircle although the base class makes the call.
  EXPECT_EQ(GLog, (std::vector<String>{u"After:TCircle", u"TCircle.CreateStyle"}));
  GLog.clear();
  Free(shape);
  EXPECT_EQ(GLog, (std::vector<String>{u"Before:TCircle", u"~TCircle", u"~TShape"}));
  Free(nullptr);  // allowed

  TShape* other = Create<TShape>();
  // Takes the variable by reference, since it must be set to null as well as the object freed.
  FreeAndNil(other);
  EXPECT_EQ(other, nullptr);
}

TEST(Objects, VirtualConstructorsCreateTheRecordsClass) {
  GLog.clear();
  TClass cls = TCircle::StaticClass();
  TObject* obj = cls->Create();
  EXPECT_EQ(obj->ClassType(), cls);
  EXPECT_EQ(GLog, (std::vector<String>{u"After:TCircle", u"TCircle.CreateStyle"}));
  Free(obj);

  // The typed form returns the requested base class, and the object is still a TCircle.
  TShape* shape = cls->Create<TShape>();
  EXPECT_EQ(shape->ClassName(), u"TCircle");
  Free(shape);

  // A plain local object, so it is not passed to Free; the leaf only points to it and is freed
  // before it goes out of scope.
  TNode root(nullptr, u"root");
  TClass leafClass = TLeaf::StaticClass();
  TNode* leaf = leafClass->Create<TNode>(&root, u"leaf");
  EXPECT_EQ(leaf->ClassType(), leafClass);
  EXPECT_EQ(leaf->Parent, &root);
  EXPECT_EQ(leaf->Text, u"leaf");
  EXPECT_TRUE(leaf->Constructed);
  Free(leaf);
}

TEST(Objects, VirtualConstructorErrors) {
  // Abstract class, a class outside the requested base, a hierarchy without a default constructor.
  EXPECT_THROW(TAbstractShape::StaticClass()->Create<TShape>(), EInvalidOperation);
  // A class outside the requested base is a cast error, while one that cannot be constructed as
  // asked is an invalid operation.
  EXPECT_THROW(TCircle::StaticClass()->Create<TNode>(nullptr, u""), EInvalidCast);
  EXPECT_THROW(TLeaf::StaticClass()->Create(), EInvalidOperation);
}

TEST(Objects, FailingAfterConstructionDestroysTheObject) {
  GLog.clear();
  EXPECT_THROW(Create<TFailing>(), EInvalidOperation);
  EXPECT_THROW(TFailing::StaticClass()->Create(), EInvalidOperation);
  // One entry for Create<TFailing>() and one for creation by class reference; both paths must
  // destroy the object exactly once.
  EXPECT_EQ(GLog, (std::vector<String>{u"~TFailing", u"~TFailing"}));
}

TEST(Objects, ClassLevelVirtualOperationsDispatchOnTheClassReference) {
  TCodecClass png = TPngCodec::StaticClass();
  TCodecClass base = TCodec::StaticClass();
  EXPECT_EQ(png->Extension(), u".png");
  EXPECT_EQ(base->Extension(), u"");
  EXPECT_TRUE(png->InheritsFrom(base));
  TCodec* codec = png->Create<TCodec>();
  // ClassType() returns the general record type. The downcast is valid because classes of the
  // TCodec hierarchy have records derived from TCodecRecord.
  EXPECT_EQ(static_cast<TCodecClass>(codec->ClassType())->Extension(), u".png");
  Free(codec);
}

TEST(Objects, ClassRegistry) {
  RegisterClasses({TCircle::StaticClass(), TShape::StaticClass()});
  RegisterClass(TCircle::StaticClass());  // again: ignored
  // Lookup ignores letter case. For an unknown name GetClass returns null, while FindClass throws.
  EXPECT_EQ(FindClass(u"tCIRCLE"), TCircle::StaticClass());
  EXPECT_EQ(GetClass(u"TShape"), TShape::StaticClass());
  EXPECT_EQ(GetClass(u"TSquare"), nullptr);
  try {
    FindClass(u"TSquare");
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.GetMessage(), u"Class TSquare not found");
  }

  // Another class under a taken name.
  class TImposter : public TObject {
   public:
    TClass ClassType() const override { return Record(); }
    static TClass Record() {
      // Built by hand so that a different class can carry the name TCircle. It is static because
      // the address is handed out.
      static const TClassRecordOf<TImposter> record(u"TCircle", TObject::StaticClass());
      return &record;
    }
  };
  // Registering the same record twice is harmless, but a different record under a used name is an
  // error.
  EXPECT_THROW(RegisterClass(TImposter::Record()), EFilerError);

  UnRegisterClasses({TCircle::StaticClass(), TShape::StaticClass()});
  EXPECT_EQ(GetClass(u"TCircle"), nullptr);
}

// Only a-z and A-Z are alike: units that differ in the same bit elsewhere ("@" and "`", a digit and
// a control character, accented letters) name other classes, whatever the name's length.
TEST(Objects, ClassRegistryFoldsAsciiLettersOnly) {
  // The records borrow TShape only to have a type; the names are what matters. Static storage
  // keeps their addresses valid while they are registered.
  static const TClassRecordOf<TShape> at(u"T@", TObject::StaticClass()), grave(u"T`", TObject::StaticClass()),
      digit(u"TShape0", TObject::StaticClass()), acute(u"TShap\u00E9", TObject::StaticClass()),
      eight(u"TShape@1", TObject::StaticClass());
  RegisterClasses({&at, &grave, &digit, &acute, &eight});
  const struct {
    const char16_t* Name;
    TClass Expected;
  } cases[] = {{u"T@", &at},
               {u"t`", &grave},
               {u"tSHAPE0", &digit},
               {u"TShape\u0010", nullptr},
               {u"TSHAP\u00E9", &acute},
               {u"TShap\u00C9", nullptr},
               {u"tshape@1", &eight},
               {u"TShape`1", nullptr},
               {u"TShape@", nullptr}};
  for (const auto& c : cases) EXPECT_EQ(GetClass(c.Name), c.Expected) << StringToUTF8(c.Name);
  UnRegisterClasses({&at, &grave, &digit, &acute, &eight});
  // Looks up the same names again to show that unregistering removed the entries.
  for (const auto& c : cases) EXPECT_EQ(GetClass(c.Name), nullptr);
}

// --- delegates ---

namespace {
struct TListener {
  int Clicks = 0;
  void Click(TObject*) { ++Clicks; }
  void Other(TObject*) {}
  // Writes through both references, so the test can see whether the delegate passes the caller's
  // variables or copies.
  void Key(Word& Key, bool& Handled) {
    Key = 0;
    Handled = true;
  }
  virtual ~TListener() = default;
  virtual int Value() const { return 1; }
};
struct TDerivedListener : TListener {
  int Value() const override { return 2; }
};
using TKeyEvent = TDelegate<void(Word& Key, bool& Handled)>;
using TValueEvent = TDelegate<int()>;

// Receives the delegate's data pointer as its first argument and the call's argument as its
// second: with *Data 3 and X 5 it returns 15.
int Twice(int* Data, int X) { return *Data * X; }
}  // namespace

// Calls its pure virtual function from its constructor, through a call the compiler cannot see
// through, as a program's fault would. The classes have external linkage on purpose: in an unnamed
// namespace the compiler knows every class derived from them, takes the call of a pure function for
// impossible and binds it to the one override (GCC does at -O2), so nothing reaches the pure slot.
namespace PureVirtualFault {
struct TCallsPureInConstructor {
  // While this constructor runs, the object's dynamic type is still this class, so even for a
  // TPureImplemented the call lands on the pure slot.
  TCallsPureInConstructor() { (*FCall)(this); }
  virtual ~TCallsPureInConstructor() = default;
  virtual void Pure() = 0;
  static void Call(TCallsPureInConstructor* Self) { Self->Pure(); }
  // The volatile pointer must be loaded at run time, so the call cannot be resolved in advance to
  // a known function.
  static inline void (*volatile FCall)(TCallsPureInConstructor*) = &Call;
};
struct TPureImplemented : TCallsPureInConstructor {
  void Pure() override {}
};
}  // namespace PureVirtualFault

TEST(ObjectsDeathTest, PureVirtualCallReportsAndEndsTheProgram) {
  // The test program has threads of its own: the child starts afresh rather than from a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The death happens in a child process, so the other tests go on. The text is matched against
  // what the child writes to standard error.
  EXPECT_DEATH(PureVirtualFault::TPureImplemented(), "pure virtual method called");
}

TEST(Delegates, AssignCallAndClear) {
  TListener a;
  TNotifyEvent onClick;
  EXPECT_FALSE(onClick);
  EXPECT_TRUE(onClick == nullptr);
  // Calling an unassigned delegate raises an exception instead of jumping through a null pointer.
  EXPECT_THROW(onClick(nullptr), EInvalidOperation);

  // The delegate keeps the address of the listener, so the listener must outlive any call through
  // it.
  onClick = {&a, &TListener::Click};
  // An assertion that ends the test, since the calls below would throw on an unassigned delegate.
  ASSERT_TRUE(onClick.Assigned());
  onClick(nullptr);
  onClick(nullptr);
  EXPECT_EQ(a.Clicks, 2);
  EXPECT_EQ(onClick.GetData(), &a);
  onClick = nullptr;
  EXPECT_FALSE(onClick);

  // By-reference parameters reach the handler's variables.
  TKeyEvent onKey{&a, &TListener::Key};
  Word key = 13;
  bool handled = false;
  onKey(key, handled);
  EXPECT_EQ(key, 0);
  EXPECT_TRUE(handled);

  // Virtual methods dispatch on the object; objects of derived classes bind to base methods.
  TDerivedListener d;
  // Bound through the base method, yet the call returns 2 from the override.
  TValueEvent value{&d, &TListener::Value};
  EXPECT_EQ(value(), 2);

  // Plain functions, with and without a data pointer, and captureless lambdas.
  int factor = 3;
  TDelegate<int(int)> twice{&factor, &Twice};
  EXPECT_EQ(twice(5), 15);
  EXPECT_EQ(twice.GetData(), &factor);
  TDelegate<int(int)> negate = [](int X) { return -X; };
  EXPECT_EQ(negate(4), -4);
}

TEST(Delegates, EqualityByObjectAndMethod) {
  TListener a, b;
  const TNotifyEvent aClick{&a, &TListener::Click}, aClick2{&a, &TListener::Click};
  const TNotifyEvent bClick{&b, &TListener::Click}, aOther{&a, &TListener::Other};
  EXPECT_TRUE(aClick == aClick2);
  EXPECT_FALSE(aClick == bClick);
  EXPECT_FALSE(aClick == aOther);
  EXPECT_FALSE(aClick == TNotifyEvent());
  EXPECT_TRUE(TNotifyEvent() == TNotifyEvent(nullptr));
  // Compares the methods and ignores the objects, unlike ==, which needs both to match.
  EXPECT_TRUE(SameCode(aClick, bClick));
  EXPECT_FALSE(SameCode(aClick, aOther));
  // A null object or method gives an unassigned delegate.
  EXPECT_FALSE(TNotifyEvent(static_cast<TListener*>(nullptr), &TListener::Click));
}

TEST(Delegates, UntypedViewRoundTripsAndChecksTheSignature) {
  TListener a;
  TNotifyEvent onClick{&a, &TListener::Click};
  TMethod m = onClick.AsMethod();
  EXPECT_EQ(m.Data, &a);
  TNotifyEvent back = TNotifyEvent::FromMethod(m);
  EXPECT_TRUE(back == onClick);
  back(nullptr);
  EXPECT_EQ(a.Clicks, 1);
  // An empty TMethod converts to an unassigned delegate and does not count as a signature
  // mismatch.
  EXPECT_FALSE(TNotifyEvent::FromMethod(TMethod()));
  // The untyped value remembers the signature it came from, so a conversion to another event type
  // is refused before a call could pass the wrong arguments.
  EXPECT_THROW(TKeyEvent::FromMethod(m), EInvalidCast);
}

TEST(ObjectHolder, FreesThroughFreeAtScopeEndAndOnExceptions) {
  GLog.clear();
  {
    TObjectHolder<TShape> shape(Create<TCircle>());
    EXPECT_TRUE(shape);
    EXPECT_EQ(shape->ClassName(), u"TCircle");
    EXPECT_EQ(&*shape, shape.Get());
    // Drops the creation entries, so what remains after the block comes from the holder's
    // destructor.
    GLog.clear();
  }
  EXPECT_EQ(GLog, (std::vector<String>{u"Before:TCircle", u"~TCircle", u"~TShape"}));

  GLog.clear();
  EXPECT_THROW(
      {
        TObjectHolder<TShape> shape(Create<TShape>());
        throw EInvalidOperation(u"failed");
      },
      EInvalidOperation);
  // The creation entries prove that the object existed before the throw, and the last two that
  // unwinding freed it through Free.
  EXPECT_EQ(GLog, (std::vector<String>{u"After:TShape", u"TShape.CreateStyle", u"Before:TShape", u"~TShape"}));
}

TEST(ObjectHolder, ReleaseResetAndMove) {
  TShape* kept;
  {
    TObjectHolder<TShape> shape(Create<TShape>());
    // Gives up ownership without freeing, so the object survives the block and the next holder can
    // take it over.
    kept = shape.Release();
    EXPECT_FALSE(shape);
    EXPECT_EQ(shape.Get(), nullptr);
  }
  TObjectHolder<TShape> holder(kept);
  TShape* circle = Create<TCircle>();
  GLog.clear();
  holder.Reset(circle);  // frees the one held
  EXPECT_EQ(GLog, (std::vector<String>{u"Before:TShape", u"~TShape"}));
  EXPECT_EQ(holder.Get(), circle);

  // The source must end up empty, or both holders would free the same object.
  TObjectHolder<TShape> moved(std::move(holder));
  EXPECT_FALSE(holder);
  EXPECT_EQ(moved->ClassName(), u"TCircle");
  TObjectHolder<TShape> target(Create<TShape>());
  // Cleared after both objects exist, so the log shows only what the assignment frees.
  GLog.clear();
  target = std::move(moved);  // frees what target held
  EXPECT_EQ(GLog, (std::vector<String>{u"Before:TShape", u"~TShape"}));
  EXPECT_EQ(target->ClassName(), u"TCircle");
  GLog.clear();
  // Without an argument it frees the held object and leaves the holder empty.
  target.Reset();
  EXPECT_EQ(GLog, (std::vector<String>{u"Before:TCircle", u"~TCircle", u"~TShape"}));
  EXPECT_FALSE(target);
}

TEST(ScopeGuard, RunsAtScopeEndUnlessDismissed) {
  int runs = 0;
  {
    TScopeGuard guard([&] { ++runs; });
  }
  EXPECT_EQ(runs, 1);
  EXPECT_THROW(
      {
        TScopeGuard guard([&] { ++runs; });
        throw EInvalidOperation(u"failed");
      },
      EInvalidOperation);
  // The guard's action also runs during unwinding, raising the count from 1 to 2.
  EXPECT_EQ(runs, 2);
  {
    TScopeGuard guard([&] { ++runs; });
    // Cancels the action, so leaving this block keeps the count at 2.
    guard.Dismiss();
  }
  EXPECT_EQ(runs, 2);
}
