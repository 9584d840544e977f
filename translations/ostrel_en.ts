<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>MailChecker</name>
    <message numerus="yes">
        <source>You have %n new messages.</source>
        <translation>
            <numerusform>You have %n new messages.</numerusform>
            <numerusform>You have %n new messages.</numerusform>
        </translation>
    </message>
</context>
</TS>
