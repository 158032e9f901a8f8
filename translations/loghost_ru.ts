<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Certificate</name>
    <message>
        <source>Instrument</source>
        <translation>Прибор</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Номер</translation>
    </message>
    <message>
        <source>Calibrated</source>
        <translation>Дата калибровки</translation>
    </message>
    <message>
        <source>no date in the record</source>
        <translation>в записи нет даты</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Вид калибровки</translation>
    </message>
    <message>
        <source>field calibration in two rings</source>
        <translation>полевая, в двух калибровочных кольцах</translation>
    </message>
    <message>
        <source>Ring radii</source>
        <translation>Радиусы колец</translation>
    </message>
    <message>
        <source>ring 1: %1 mm, ring 2: %2 mm</source>
        <translation>кольцо 1: %1 мм, кольцо 2: %2 мм</translation>
    </message>
    <message>
        <source>Coefficients of Ri = ai*ri + bi</source>
        <translation>Коэффициенты Ri = ai*ri + bi</translation>
    </message>
    <message>
        <source>Arm</source>
        <translation>Рычаг</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Новые</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Прежние</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Изменение</translation>
    </message>
    <message>
        <source>none</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>Check in the rings (after the save, with the saved record loaded by Setup)</source>
        <translation>Контроль в кольцах (после записи, с загруженными коэффициентами)</translation>
    </message>
    <message>
        <source>Ring</source>
        <translation>Кольцо</translation>
    </message>
    <message>
        <source>Raw median, units</source>
        <translation>Отсчёт, ед.</translation>
    </message>
    <message>
        <source>Calibrated median, mm</source>
        <translation>Радиус, мм</translation>
    </message>
    <message>
        <source>Residual, mm</source>
        <translation>Невязка, мм</translation>
    </message>
    <message>
        <source>%1 (%2 mm)</source>
        <translation>%1 (%2 мм)</translation>
    </message>
    <message>
        <source>Frames converted in normal mode: %1 in ring 1, %2 in ring 2; medians of each arm.</source>
        <translation>Кадров в режиме измерения: %1 в кольце 1, %2 в кольце 2; по каждому рычагу взята медиана.</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>Оператор</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Ф. И. О.</translation>
    </message>
    <message>
        <source>Signature</source>
        <translation>Подпись</translation>
    </message>
    <message>
        <source>Calibration certificate</source>
        <translation>Протокол калибровки</translation>
    </message>
    <message>
        <source>not given</source>
        <translation>не указано</translation>
    </message>
    <message>
        <source>Ring marks</source>
        <translation>Маркировка колец</translation>
    </message>
    <message>
        <source>ring 1: %1, ring 2: %2</source>
        <translation>кольцо 1: %1, кольцо 2: %2</translation>
    </message>
    <message>
        <source>Supervisor</source>
        <translation>Руководитель работ</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>ГОДЕН</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>НЕ ГОДЕН</translation>
    </message>
    <message>
        <source>tolerance %1 mm on every residual of the check in the rings</source>
        <translation>допуск %1 мм на каждую невязку контроля в кольцах</translation>
    </message>
</context>
<context>
    <name>CheckText</name>
    <message>
        <source>After-survey check: instrument %1</source>
        <translation>Контроль после каротажа: прибор %1</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>ГОДЕН</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>НЕ ГОДЕН</translation>
    </message>
    <message>
        <source>tolerance %1 mm</source>
        <translation>допуск %1 мм</translation>
    </message>
    <message>
        <source>no certificate&apos;s check in the job: no drift</source>
        <translation>в работе нет контроля по протоколу калибровки: уход не определён</translation>
    </message>
    <message>
        <source>the certificate&apos;s check was made in rings of other radii: no drift</source>
        <translation>контроль по протоколу выполнен в кольцах других радиусов: уход не определён</translation>
    </message>
    <message>
        <source>drift against the certificate&apos;s check of %1</source>
        <translation>уход относительно контроля по протоколу от %1</translation>
    </message>
    <message>
        <source>arm  ring           raw median  calibrated, mm  residual, mm  drift, mm</source>
        <translation>рыч. кольцо         отсчёт      радиус, мм      невязка, мм   уход, мм</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>неизвестно</translation>
    </message>
</context>
<context>
    <name>ConsoleText</name>
    <message>
        <source>not recorded</source>
        <translation>не записана</translation>
    </message>
    <message>
        <source>Journal of the pass: well %1, instrument %2 № %3, driver module version %4
</source>
        <translation>Журнал записи: скважина %1, прибор %2 № %3, версия модуля драйвера %4
</translation>
    </message>
    <message>
        <source>Journal</source>
        <translation>Журнал</translation>
    </message>
    <message>
        <source>console started, driver module %1, version %2</source>
        <translation>пульт запущен, модуль драйвера %1, версия %2</translation>
    </message>
    <message>
        <source>&amp;Pass</source>
        <translation>&amp;Запись</translation>
    </message>
    <message>
        <source>&amp;Instrument</source>
        <translation>&amp;Прибор</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Вид</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Действия</translation>
    </message>
    <message>
        <source>Instrument…</source>
        <translation>Прибор…</translation>
    </message>
    <message>
        <source>Arms…</source>
        <translation>Рычаги…</translation>
    </message>
    <message>
        <source>Calibrate…</source>
        <translation>Калибровка…</translation>
    </message>
    <message>
        <source>Start pass…</source>
        <translation>Начать запись…</translation>
    </message>
    <message>
        <source>Stop pass</source>
        <translation>Остановить запись</translation>
    </message>
    <message>
        <source>Open recording…</source>
        <translation>Открыть запись телеметрии…</translation>
    </message>
    <message>
        <source>Save LAS as…</source>
        <translation>Сохранить LAS как…</translation>
    </message>
    <message>
        <source>Save PNG as…</source>
        <translation>Сохранить PNG как…</translation>
    </message>
    <message>
        <source>Save PDF as…</source>
        <translation>Сохранить PDF как…</translation>
    </message>
    <message>
        <source>Save certificate as…</source>
        <translation>Сохранить сертификат как…</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Scale 1:200</source>
        <translation>Масштаб 1:200</translation>
    </message>
    <message>
        <source>Scale 1:500</source>
        <translation>Масштаб 1:500</translation>
    </message>
    <message>
        <source>Follow the newest depth</source>
        <translation>К последней глубине</translation>
    </message>
    <message>
        <source>arm motion%1: limit switch %2 (control window)</source>
        <translation>движение рычагов%1: концевой выключатель %2 (окно «Управление»)</translation>
    </message>
    <message>
        <source>, opening</source>
        <translation>, раскрытие</translation>
    </message>
    <message>
        <source>, closing</source>
        <translation>, закрытие</translation>
    </message>
    <message>
        <source>arm motion started from the control window</source>
        <translation>движение рычагов начато из окна «Управление»</translation>
    </message>
    <message>
        <source>arm motion ended</source>
        <translation>движение рычагов закончено</translation>
    </message>
    <message>
        <source>the field calibration window was closed</source>
        <translation>окно полевой калибровки закрыто</translation>
    </message>
    <message>
        <source>message: </source>
        <translation>сообщение: </translation>
    </message>
    <message>
        <source>Arms…: the control window opens with the instrument&apos;s Setup: Instrument… or Start pass first</source>
        <translation>Рычаги…: окно «Управление» открывается при настройке прибора: сначала Прибор… или Начать запись…</translation>
    </message>
    <message>
        <source>Arms…: the control window &quot;%1&quot;</source>
        <translation>Рычаги…: окно «%1»</translation>
    </message>
    <message>
        <source>Open recording</source>
        <translation>Открыть запись телеметрии</translation>
    </message>
    <message>
        <source>Telemetry recordings (*.tlm);;All files (*)</source>
        <translation>Записи телеметрии (*.tlm);;Все файлы (*)</translation>
    </message>
    <message>
        <source>Save certificate as</source>
        <translation>Сохранить сертификат как</translation>
    </message>
    <message>
        <source>written: </source>
        <translation>записан файл: </translation>
    </message>
    <message>
        <source>nothing to save: no pass has written this file yet</source>
        <translation>нечего сохранять: ни одна запись ещё не создала этот файл</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>Сохранить как</translation>
    </message>
    <message>
        <source>error: could not save </source>
        <translation>ошибка: не удалось сохранить </translation>
    </message>
    <message>
        <source>A pass is running. Stop it, write its files and quit?</source>
        <translation>Идёт запись. Остановить её, записать файлы и выйти?</translation>
    </message>
    <message>
        <source>error: </source>
        <translation>ошибка: </translation>
    </message>
    <message>
        <source>%v of %m commands</source>
        <translation>%v из %m команд</translation>
    </message>
    <message>
        <source>Setup of instrument %1</source>
        <translation>Настройка прибора %1</translation>
    </message>
    <message>
        <source>replaying </source>
        <translation>воспроизведение </translation>
    </message>
    <message>
        <source>bring-up: no instrument is connected to a replay</source>
        <translation>запуск: при воспроизведении записи прибор не подключён</translation>
    </message>
    <message>
        <source>bring-up: loading the program into the instrument</source>
        <translation>запуск: загрузка программы в прибор</translation>
    </message>
    <message>
        <source>replay: </source>
        <translation>воспроизведение: </translation>
    </message>
    <message>
        <source>instrument is up: </source>
        <translation>прибор запущен: </translation>
    </message>
    <message>
        <source>replaying %1</source>
        <translation>воспроизведение %1</translation>
    </message>
    <message>
        <source>logging %1 → %2 m</source>
        <translation>запись %1 → %2 м</translation>
    </message>
    <message>
        <source>stopped at %1 m</source>
        <translation>остановлено на %1 м</translation>
    </message>
    <message>
        <source>pass complete</source>
        <translation>запись закончена</translation>
    </message>
    <message>
        <source>%1: %2 frames converted, %3 null</source>
        <translation>%1: кадров пересчитано %2, пустых %3</translation>
    </message>
    <message>
        <source>. The pass&apos;s files were not written.</source>
        <translation>. Файлы записи не созданы.</translation>
    </message>
    <message>
        <source>written: %1 (%2 depths)</source>
        <translation>записан файл: %1 (глубин: %2)</translation>
    </message>
    <message>
        <source>written: %1 (%2 frames)</source>
        <translation>записан файл: %1 (кадров: %2)</translation>
    </message>
    <message>
        <source>the instrument did not start: %1. It sends no data, so nothing is logged.</source>
        <translation>прибор не запустился: %1. Он не передаёт данных, запись не ведётся.</translation>
    </message>
    <message>
        <source>Setup: instrument %1 %2 logs again</source>
        <translation>Настройка: прибор %1 %2 снова пишет</translation>
    </message>
    <message>
        <source>instrument %1 %2 on the surface: Arms…, Calibrate…</source>
        <translation>прибор %1 %2 на поверхности: Рычаги…, Калибровка…</translation>
    </message>
    <message>
        <source>instrument %1 on the surface</source>
        <translation>прибор %1 на поверхности</translation>
    </message>
    <message>
        <source>Calibrate…: not during the instrument&apos;s bring-up</source>
        <translation>Калибровка…: недоступно во время запуска прибора</translation>
    </message>
    <message>
        <source>Calibrate…: the coefficients were typed into the calibration library; Instrument… loads them</source>
        <translation>Калибровка…: коэффициенты введены в библиотеку калибровок; Прибор… загрузит их</translation>
    </message>
    <message>
        <source>Calibrate…: the field calibration window of instrument %1</source>
        <translation>Калибровка…: окно полевой калибровки прибора %1</translation>
    </message>
    <message>
        <source>Save certificate as…: no field calibration of this instrument has saved since it was set up</source>
        <translation>Сохранить сертификат как…: с настройки прибора ни одна полевая калибровка не сохранена</translation>
    </message>
    <message>
        <source>certificate: Setup loads the saved record, then the check in the rings</source>
        <translation>сертификат: настройка загружает сохранённую калибровку, затем проверка в кольцах</translation>
    </message>
    <message>
        <source>. The certificate was not written.</source>
        <translation>. Сертификат не записан.</translation>
    </message>
    <message>
        <source>certificate written: </source>
        <translation>сертификат записан: </translation>
    </message>
    <message>
        <source>the certificate was not written</source>
        <translation>сертификат не записан</translation>
    </message>
    <message>
        <source>error: the field calibration saved, but its ring radii cannot be read: no certificate</source>
        <translation>ошибка: полевая калибровка сохранена, но радиусы колец не читаются: сертификата не будет</translation>
    </message>
    <message>
        <source>field calibration saved for instrument %1: Save certificate as… checks it in the rings</source>
        <translation>полевая калибровка прибора %1 сохранена: «Сохранить сертификат как…» проверит её в кольцах</translation>
    </message>
    <message>
        <source>Start pass</source>
        <translation>Начать запись</translation>
    </message>
    <message>
        <source>Also write the log as PDF</source>
        <translation>Записать диаграмму и в PDF</translation>
    </message>
    <message>
        <source>Instrument number</source>
        <translation>Номер прибора</translation>
    </message>
    <message>
        <source>From, m</source>
        <translation>От, м</translation>
    </message>
    <message>
        <source>To, m</source>
        <translation>До, м</translation>
    </message>
    <message>
        <source>Step, m</source>
        <translation>Шаг, м</translation>
    </message>
    <message>
        <source>Speed, m/h</source>
        <translation>Скорость, м/ч</translation>
    </message>
    <message>
        <source>Bit size, mm</source>
        <translation>Диаметр долота, мм</translation>
    </message>
    <message>
        <source>Company</source>
        <translation>Компания</translation>
    </message>
    <message>
        <source>Well</source>
        <translation>Скважина</translation>
    </message>
    <message>
        <source>Field</source>
        <translation>Месторождение</translation>
    </message>
    <message>
        <source>LAS file</source>
        <translation>Файл LAS</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Запись телеметрии</translation>
    </message>
    <message>
        <source>Depth, m</source>
        <translation>Глубина, м</translation>
    </message>
    <message>
        <source>Frames/s</source>
        <translation>Кадров/с</translation>
    </message>
    <message>
        <source>Limit switch</source>
        <translation>Концевой выключатель</translation>
    </message>
    <message>
        <source>Frames converted</source>
        <translation>Кадров пересчитано</translation>
    </message>
    <message>
        <source>Frames null</source>
        <translation>Пустых кадров</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Прибор</translation>
    </message>
    <message>
        <source>Tool current</source>
        <translation>Ток прибора</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Калибровка</translation>
    </message>
    <message>
        <source>idle</source>
        <translation>ожидание</translation>
    </message>
    <message>
        <source>instrument %1 has no usable calibration: %2.
Calibrate it first: Calibrate… in the Instrument menu, then Instrument… loads the coefficients it saved.</source>
        <translation>у прибора %1 нет годной калибровки: %2.
Сначала откалибруйте его: Калибровка… в меню Прибор, затем Прибор… загрузит сохранённые коэффициенты.</translation>
    </message>
    <message>
        <source>Checking the calibration in the rings…</source>
        <translation>Проверка калибровки в кольцах…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>error: the journal could not be written: </source>
        <translation>ошибка: журнал не записан: </translation>
    </message>
    <message>
        <source> Its recording %1 is kept: Open recording… replays it.</source>
        <translation> Запись телеметрии %1 сохранена: её пересчитывает «Открыть запись телеметрии…».</translation>
    </message>
    <message>
        <source>calibration view: the driver returns no values (%1 frames null); Instrument… sets the instrument up to log again</source>
        <translation>просмотр калибровки: драйвер не отдаёт значений (пустых кадров: %1); «Прибор…» снова настроит прибор на запись</translation>
    </message>
    <message>
        <source>the pass was given up: its files were not written.</source>
        <translation>запись прервана: её файлы не записаны.</translation>
    </message>
    <message>
        <source>Write over files</source>
        <translation>Записать поверх файлов</translation>
    </message>
    <message>
        <source>These files of an earlier run are there:
%1

Write over them?</source>
        <translation>Файлы прежнего запуска уже есть:
%1

Записать поверх них?</translation>
    </message>
    <message>
        <source>not started: the files of an earlier run are left as they were (</source>
        <translation>запись не начата: файлы прежнего запуска оставлены как были (</translation>
    </message>
    <message>
        <source>Instrument…: not while a pass runs: Stop pass first</source>
        <translation>Прибор…: недоступно, пока идёт запись: сначала «Остановить запись»</translation>
    </message>
    <message>
        <source>warning: </source>
        <translation>предупреждение: </translation>
    </message>
    <message>
        <source>Calibrate…: a replay has no instrument; once it has ended, Calibrate… sets up the instrument on the surface</source>
        <translation>Калибровка…: при воспроизведении записи прибора нет; когда воспроизведение закончится, «Калибровка…» подключит прибор на поверхности</translation>
    </message>
    <message>
        <source>Calibrate…: the instrument is logging in the hole over the line, and the calibration rings are on the surface: Stop pass, lift the instrument out of the hole, then Calibrate…</source>
        <translation>Калибровка…: прибор ведёт запись в скважине по линии, а калибровочные кольца на поверхности: «Остановить запись», поднимите прибор из скважины, затем «Калибровка…»</translation>
    </message>
    <message>
        <source>the instrument did not start: %1. It sends no data: check the instrument and its line, then Instrument… sets it up again</source>
        <translation>прибор не запустился: %1. Он не передаёт данных: проверьте прибор и линию, затем «Прибор…» настроит его заново</translation>
    </message>
    <message>
        <source>Arms…: a replay has no instrument; once it has ended, Instrument… sets up the instrument on the surface</source>
        <translation>Рычаги…: при воспроизведении записи прибора нет; когда воспроизведение закончится, «Прибор…» подключит прибор на поверхности</translation>
    </message>
    <message>
        <source>%1: waiting for the instrument to reach %2 m</source>
        <translation>%1: ожидание, пока прибор дойдёт до %2 м</translation>
    </message>
    <message>
        <source>%1: waiting for the instrument to reach %2 m; the line reports it at %3 m</source>
        <translation>%1: ожидание, пока прибор дойдёт до %2 м; по линии прибор на глубине %3 м</translation>
    </message>
    <message>
        <source>stopped before the instrument reached %1 m: no depth was logged, so no file was written</source>
        <translation>остановлено до того, как прибор дошёл до %1 м: ни одна глубина не записана, файлы не созданы</translation>
    </message>
    <message>
        <source>connecting</source>
        <translation>подключение</translation>
    </message>
    <message>
        <source>up</source>
        <translation>на связи</translation>
    </message>
    <message>
        <source>lost: reconnecting</source>
        <translation>потеряна: переподключение</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Линия</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>Кадров</translation>
    </message>
    <message>
        <source>CRC errors</source>
        <translation>Отброшено сообщений</translation>
    </message>
    <message>
        <source>Repeats</source>
        <translation>Повторов</translation>
    </message>
    <message>
        <source>Reconnects</source>
        <translation>Переподключений</translation>
    </message>
    <message>
        <source>%1
the line to the instrument is lost (%2): reconnecting</source>
        <translation>%1
линия связи с прибором потеряна (%2): переподключение</translation>
    </message>
    <message>
        <source>a pass is running already: Stop pass first</source>
        <translation>запись уже идёт: сначала «Остановить запись»</translation>
    </message>
    <message>
        <source>pass complete, but the log ends at %1 m: the instrument sent no frame from there to %2 m</source>
        <translation>запись закончена, но данные кончаются на %1 м: дальше до %2 м прибор не передал ни одного кадра</translation>
    </message>
    <message>
        <source>not named</source>
        <translation>не указана</translation>
    </message>
    <message>
        <source>no instrument number was chosen in Setup, so no calibration could be loaded: %1.
Choose the instrument&apos;s number in Instrument… (the calibration library must be reachable), or calibrate it first: Calibrate… in the Instrument menu.</source>
        <translation>в окне настройки не выбран номер прибора, поэтому калибровка не загружена: %1.
Выберите номер прибора в «Прибор…» (калибровочная библиотека должна быть доступна) или сначала откалибруйте прибор: Калибровка… в меню Прибор.</translation>
    </message>
</context>
<context>
    <name>JobActions</name>
    <message>
        <source>Print…</source>
        <translation>Печать…</translation>
    </message>
    <message>
        <source>none: the files beside the LAS file</source>
        <translation>нет: файлы рядом с файлом LAS</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Рейс</translation>
    </message>
    <message>
        <source>Job folder</source>
        <translation>Папка работы</translation>
    </message>
    <message>
        <source>Print…: a pass is running; print when it has ended</source>
        <translation>Печать…: идёт запись; печатайте, когда она закончится</translation>
    </message>
    <message>
        <source>Print…: the log print is made from a job folder, and the last pass had none: start a pass with a job folder first</source>
        <translation>Печать…: диаграмма для заказчика строится из папки работы, а у последней записи её не было: сначала «Начать запись…» с папкой работы</translation>
    </message>
    <message>
        <source>Print…: the job folder %1 holds no pass yet: start a pass first</source>
        <translation>Печать…: в папке работы %1 ещё нет записи: сначала «Начать запись…»</translation>
    </message>
    <message>
        <source>error: Print…: the log print was not written: %1</source>
        <translation>ошибка: Печать…: диаграмма для заказчика не записана: %1</translation>
    </message>
    <message>
        <source>written: %1 (pages: %2)</source>
        <translation>записан файл: %1 (листов: %2)</translation>
    </message>
</context>
<context>
    <name>LogHead</name>
    <message>
        <source>Caliper log</source>
        <translation>Кавернограмма</translation>
    </message>
    <message>
        <source>1:%1 (1:%2 asked; the log fitted to %3 pixel rows)</source>
        <translation>1:%1 (задан 1:%2; диаграмма вписана в %3 строк изображения)</translation>
    </message>
    <message>
        <source>mean</source>
        <translation>средний</translation>
    </message>
    <message>
        <source>m</source>
        <translation>м</translation>
    </message>
    <message>
        <source>Four-arm caliper log   %1 № %2</source>
        <translation>Кавернометрия-профилеметрия   %1 № %2</translation>
    </message>
    <message>
        <source>Company</source>
        <translation>Компания</translation>
    </message>
    <message>
        <source>Well</source>
        <translation>Скважина</translation>
    </message>
    <message>
        <source>Field</source>
        <translation>Месторождение</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Площадь</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Дата</translation>
    </message>
    <message>
        <source>Bit size</source>
        <translation>Диаметр долота</translation>
    </message>
    <message>
        <source>%1 mm</source>
        <translation>%1 мм</translation>
    </message>
    <message>
        <source>Depth scale</source>
        <translation>Масштаб глубин</translation>
    </message>
    <message>
        <source>Depth units</source>
        <translation>Единицы глубины</translation>
    </message>
    <message>
        <source>LAS file</source>
        <translation>Файл LAS</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Прибор</translation>
    </message>
    <message>
        <source>Calibration: none loaded</source>
        <translation>Калибровка: не загружена</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Калибровка</translation>
    </message>
    <message>
        <source>Depth</source>
        <translation>Глубина</translation>
    </message>
    <message>
        <source>Radii R1-R4, mm</source>
        <translation>Радиусы R1-R4, мм</translation>
    </message>
    <message>
        <source>Diameters, mm</source>
        <translation>Диаметры, мм</translation>
    </message>
    <message>
        <source>Volume, m³</source>
        <translation>Объём, м³</translation>
    </message>
    <message>
        <source>bit %1</source>
        <translation>долото %1</translation>
    </message>
    <message>
        <source>washout</source>
        <translation>каверна</translation>
    </message>
    <message>
        <source>above bit</source>
        <translation>больше долота</translation>
    </message>
    <message>
        <source>below bit</source>
        <translation>меньше долота</translation>
    </message>
    <message>
        <source>left: hole</source>
        <translation>слева: ствол</translation>
    </message>
    <message>
        <source>right: annulus,</source>
        <translation>справа: затруб,</translation>
    </message>
    <message>
        <source>no casing given</source>
        <translation>колонна не задана</translation>
    </message>
    <message>
        <source>casing %1 mm</source>
        <translation>колонна %1 мм</translation>
    </message>
    <message>
        <source>tick 0.1, long 1</source>
        <translation>штрихи 0.1 и 1</translation>
    </message>
    <message>
        <source>page %1</source>
        <translation>лист %1</translation>
    </message>
    <message>
        <source>Company: %1   Well: %2   Field: %3</source>
        <translation>Компания: %1   Скважина: %2   Месторождение: %3</translation>
    </message>
    <message>
        <source>Instrument: %1 № %2   Date: %3   Depth scale: %4   Bit size: %5 mm</source>
        <translation>Прибор: %1 № %2   Дата: %3   Масштаб глубин: %4   Диаметр долота: %5 мм</translation>
    </message>
    <message>
        <source>LAS file: %1</source>
        <translation>Файл LAS: %1</translation>
    </message>
    <message>
        <source>Depth %1 - %2 m   Hole volume %3 m³   Washouts %4</source>
        <translation>Интервал %1 - %2 м   Объём ствола %3 м³   Каверн: %4</translation>
    </message>
</context>
<context>
    <name>LogPrint</name>
    <message>
        <source>unknown</source>
        <translation>неизвестно</translation>
    </message>
    <message>
        <source>not given</source>
        <translation>не указано</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>ГОДЕН</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>НЕ ГОДЕН</translation>
    </message>
    <message>
        <source>tolerance %1 mm</source>
        <translation>допуск %1 мм</translation>
    </message>
    <message>
        <source>%1 - %2 m</source>
        <translation>%1 - %2 м</translation>
    </message>
    <message>
        <source>, elevation %1 m</source>
        <translation>, альтитуда %1 м</translation>
    </message>
    <message>
        <source>Well</source>
        <translation>Скважина</translation>
    </message>
    <message>
        <source>Company</source>
        <translation>Компания</translation>
    </message>
    <message>
        <source>Field</source>
        <translation>Месторождение</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Площадь</translation>
    </message>
    <message>
        <source>Country</source>
        <translation>Страна</translation>
    </message>
    <message>
        <source>Service company</source>
        <translation>Сервисная компания</translation>
    </message>
    <message>
        <source>UWI</source>
        <translation>Уникальный номер скважины</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Дата</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Рейс</translation>
    </message>
    <message>
        <source>Run number</source>
        <translation>Номер рейса</translation>
    </message>
    <message>
        <source>Depth reference</source>
        <translation>Глубины от</translation>
    </message>
    <message>
        <source>Engineer</source>
        <translation>Инженер</translation>
    </message>
    <message>
        <source>Witness</source>
        <translation>Представитель заказчика</translation>
    </message>
    <message>
        <source>Main pass</source>
        <translation>Основной замер</translation>
    </message>
    <message>
        <source>Repeat pass</source>
        <translation>Повторный замер</translation>
    </message>
    <message>
        <source>none</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>%1, kind %2, verdict %3 (%4)</source>
        <translation>%1, вид: %2, заключение: %3 (%4)</translation>
    </message>
    <message>
        <source>none: not checked in the rings</source>
        <translation>нет: контроль в кольцах не выполнялся</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Прибор</translation>
    </message>
    <message>
        <source>Calibration in use</source>
        <translation>Действующая калибровка</translation>
    </message>
    <message>
        <source>Software</source>
        <translation>Программа</translation>
    </message>
    <message>
        <source>Driver module</source>
        <translation>Модуль драйвера</translation>
    </message>
    <message>
        <source>LAS files</source>
        <translation>Файлы LAS</translation>
    </message>
    <message>
        <source>Arm</source>
        <translation>Рычаг</translation>
    </message>
    <message>
        <source>Ring</source>
        <translation>Кольцо</translation>
    </message>
    <message>
        <source>Raw median</source>
        <translation>Отсчёт, ед.</translation>
    </message>
    <message>
        <source>Calibrated, mm</source>
        <translation>Радиус, мм</translation>
    </message>
    <message>
        <source>Residual, mm</source>
        <translation>Невязка, мм</translation>
    </message>
    <message>
        <source>Drift, mm</source>
        <translation>Уход, мм</translation>
    </message>
    <message>
        <source>the certificate&apos;s check was made in rings of other radii: no drift</source>
        <translation>контроль по протоколу выполнен в кольцах других радиусов: уход не определён</translation>
    </message>
    <message>
        <source>Calibration record</source>
        <translation>Сведения о калибровке</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Вид калибровки</translation>
    </message>
    <message>
        <source>field calibration in two rings</source>
        <translation>полевая, в двух калибровочных кольцах</translation>
    </message>
    <message>
        <source>Ring 1</source>
        <translation>Кольцо 1</translation>
    </message>
    <message>
        <source>%1 mm, mark %2</source>
        <translation>%1 мм, маркировка %2</translation>
    </message>
    <message>
        <source>Ring 2</source>
        <translation>Кольцо 2</translation>
    </message>
    <message>
        <source>Arm %1</source>
        <translation>Рычаг %1</translation>
    </message>
    <message>
        <source>The certificate&apos;s check</source>
        <translation>Контроль по протоколу калибровки</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>Контроль</translation>
    </message>
    <message>
        <source>none in the job</source>
        <translation>в работе нет</translation>
    </message>
    <message>
        <source>After-survey check</source>
        <translation>Контроль после каротажа</translation>
    </message>
    <message>
        <source>Parameters</source>
        <translation>Параметры</translation>
    </message>
    <message>
        <source>Bit size</source>
        <translation>Диаметр долота</translation>
    </message>
    <message>
        <source>%1 mm</source>
        <translation>%1 мм</translation>
    </message>
    <message>
        <source>Casing</source>
        <translation>Обсадная колонна</translation>
    </message>
    <message>
        <source>Depth scale</source>
        <translation>Масштаб глубин</translation>
    </message>
    <message>
        <source>Radius scale</source>
        <translation>Шкала радиусов</translation>
    </message>
    <message>
        <source>%1 - %2 mm</source>
        <translation>%1 - %2 мм</translation>
    </message>
    <message>
        <source>Logging speed</source>
        <translation>Скорость каротажа</translation>
    </message>
    <message>
        <source>%1 m/h</source>
        <translation>%1 м/ч</translation>
    </message>
    <message>
        <source>Depth step</source>
        <translation>Шаг по глубине</translation>
    </message>
    <message>
        <source>%1 m</source>
        <translation>%1 м</translation>
    </message>
    <message>
        <source>Driver&apos;s calibration text</source>
        <translation>Сведения драйвера о калибровке</translation>
    </message>
    <message>
        <source>Sign-off</source>
        <translation>Подписи</translation>
    </message>
    <message>
        <source>Logging engineer</source>
        <translation>Инженер-каротажник</translation>
    </message>
    <message>
        <source>Caliper log</source>
        <translation>Кавернограмма</translation>
    </message>
    <message>
        <source>Repeat section</source>
        <translation>Повторный замер</translation>
    </message>
    <message>
        <source>The main pass is drawn faintly behind the repeat pass, in the same tracks.</source>
        <translation>Основной замер показан бледно под повторным, на тех же дорожках.</translation>
    </message>
    <message>
        <source>Tail</source>
        <translation>Заключительная часть</translation>
    </message>
    <message>
        <source>measured in the rings</source>
        <translation>по калибровочным кольцам</translation>
    </message>
    <message>
        <source>typed in</source>
        <translation>коэффициенты введены вручную</translation>
    </message>
</context>
<context>
    <name>OperatorText</name>
    <message>
        <source>the recording in ring %1 failed: %2; nothing was saved</source>
        <translation>запись в кольце %1 не удалась: %2; ничего не сохранено</translation>
    </message>
    <message>
        <source>the field calibration window has no record button %1</source>
        <translation>в окне полевой калибровки нет кнопки записи %1</translation>
    </message>
    <message>
        <source>the ring radius &quot;%1&quot; is no radius: the tool stays where it is</source>
        <translation>«%1» — не радиус кольца: прибор остаётся на месте</translation>
    </message>
    <message>
        <source>simulated tool placed in a ring of %1 mm</source>
        <translation>имитатор прибора установлен в кольцо %1 мм</translation>
    </message>
    <message>
        <source>tool placed in a ring of %1 mm</source>
        <translation>прибор установлен в кольцо %1 мм</translation>
    </message>
    <message>
        <source>the calibration library holds no coefficients for instrument %1 after the save</source>
        <translation>после сохранения в библиотеке калибровок нет коэффициентов прибора %1</translation>
    </message>
    <message>
        <source>Setup switched the calibrated radii off: the calibration store has no calibration for it</source>
        <translation>настройка отключила калиброванные радиусы: в хранилище нет калибровки этого прибора</translation>
    </message>
    <message>
        <source>Setup could not read its coefficients (&quot;%1&quot;)</source>
        <translation>настройка не смогла прочитать коэффициенты («%1»)</translation>
    </message>
    <message>
        <source>the driver&apos;s calibration text names no slopes a1..a4</source>
        <translation>в тексте калибровки драйвера нет наклонов a1..a4</translation>
    </message>
    <message>
        <source>every coefficient a1..a4 is 0: the coefficients measure nothing</source>
        <translation>все коэффициенты a1..a4 равны 0: по ним ничего не измерить</translation>
    </message>
    <message>
        <source>the log would have more than %1 depth rows (from %2 m to %3 m, %4): the log was not written</source>
        <translation>число строк глубины превысило бы %1 (от %2 м до %3 м, %4): запись не сохранена</translation>
    </message>
    <message>
        <source>the depth jumps from %1 m to %2 m, more than the largest gap of %3 m (%4): the log was not written</source>
        <translation>глубина скачет с %1 м на %2 м, больше наибольшего допустимого пропуска %3 м (%4): запись не сохранена</translation>
    </message>
    <message>
        <source>Setup was cancelled: nothing to do without an instrument</source>
        <translation>настройка отменена: без прибора работать не с чем</translation>
    </message>
    <message>
        <source>the driver refused the instrument number (%1 bytes): &quot;%2&quot;. Give a shorter number.</source>
        <translation>драйвер не принял номер прибора (байт: %1): «%2». Задайте номер короче.</translation>
    </message>
    <message>
        <source>the driver&apos;s bring-up did not come to an end within %1 s</source>
        <translation>запуск прибора драйвером не закончился за %1 с</translation>
    </message>
    <message>
        <source>the job folder %1 cannot be made: %2</source>
        <translation>не удаётся создать папку работы %1: %2</translation>
    </message>
    <message>
        <source>the instrument did not start: %1. It sends no data, so nothing was logged.</source>
        <translation>прибор не запустился: %1. Он не передаёт данных, запись не велась.</translation>
    </message>
    <message>
        <source>%1: the depth of this recording does not step evenly; a LAS file needs an even depth step</source>
        <translation>%1: глубины этой записи телеметрии идут с неравным шагом, а файлу LAS нужен равный шаг</translation>
    </message>
    <message>
        <source>fault on the link: %1</source>
        <translation>неисправность на линии связи: %1</translation>
    </message>
    <message>
        <source>warning: %1 was cut short (its frame count was never written): its complete frames are replayed</source>
        <translation>предупреждение: запись телеметрии %1 оборвана (число кадров в ней не записано): пересчитываются её целые кадры</translation>
    </message>
    <message>
        <source>%1 came while the pass&apos;s files were put in place: they are complete, the run ends normally</source>
        <translation>%1 пришёл, когда файлы записи уже ставились на место: они полные, работа завершается обычным порядком</translation>
    </message>
    <message>
        <source>warning: %1 ends in a partial frame record (%2 of %3 bytes at byte %4), left out</source>
        <translation>предупреждение: %1 кончается неполным кадром (байт %2 из %3, с байта %4), он пропущен</translation>
    </message>
    <message>
        <source>instrument %1 %2 is up: %3</source>
        <translation>прибор %1 %2 запущен: %3</translation>
    </message>
    <message>
        <source>recording of instrument %1, %2 frames</source>
        <translation>запись телеметрии прибора %1, кадров: %2</translation>
    </message>
    <message>
        <source>the instrument stopped sending frames at %1 m (the tool: %2); the pass ends there</source>
        <translation>прибор перестал передавать кадры на глубине %1 м (прибор: %2); запись на этом закончена</translation>
    </message>
    <message>
        <source>%1 is not an output of this run</source>
        <translation>%1 не входит в файлы этой записи</translation>
    </message>
    <message>
        <source>the same file %1 is given for two outputs: name each output its own file</source>
        <translation>один и тот же файл %1 задан для двух результатов: дайте каждому файлу своё имя</translation>
    </message>
    <message>
        <source>%1 is a folder: name a file to write</source>
        <translation>%1 — папка: укажите файл</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>не удаётся записать %1: %2</translation>
    </message>
    <message>
        <source>cannot keep %1 as %2: %3</source>
        <translation>не удаётся сохранить %1 под именем %2: %3</translation>
    </message>
    <message>
        <source>cannot keep %1: %2 and %3 names beside it are taken</source>
        <translation>не удаётся сохранить %1: имя %2 занято, как и все запасные имена рядом (%3)</translation>
    </message>
    <message>
        <source>cannot put %1 in place: %2</source>
        <translation>не удаётся поставить %1 на место: %2</translation>
    </message>
    <message>
        <source>depths counted in 1/%1 m cannot be written to LAS exactly: the unit must be a power of ten of a metre</source>
        <translation>глубины в единицах 1/%1 м нельзя точно записать в LAS: единица глубины должна быть метром, делённым на степень десяти</translation>
    </message>
    <message>
        <source>the driver returned values that do not fit the host&apos;s channel table</source>
        <translation>драйвер вернул значения, не совпадающие с таблицей каналов</translation>
    </message>
    <message>
        <source>replay it with %1, or with Open recording… in the console</source>
        <translation>её пересчитывает «Открыть запись телеметрии…» в меню Запись, в терминале — %1</translation>
    </message>
    <message>
        <source>the recording %1 is kept (%2 frames): %3</source>
        <translation>запись телеметрии %1 сохранена (кадров: %2): %3</translation>
    </message>
    <message>
        <source>the recording %1 is kept (%2 frames; %3 was there already and is left as it was): %4</source>
        <translation>запись телеметрии %1 сохранена (кадров: %2; файл %3 уже был и оставлен как был): %4</translation>
    </message>
    <message>
        <source>the recording could not be completed: %1; %2 is kept, cut short (%3 frames): %4</source>
        <translation>запись телеметрии не удалось завершить: %1; %2 сохранена оборванной (кадров: %3): %4</translation>
    </message>
    <message>
        <source>the recording could not be completed: %1; nor could what it holds be kept: %2</source>
        <translation>запись телеметрии не удалось завершить: %1; сохранить то, что в ней есть, тоже не удалось: %2</translation>
    </message>
    <message>
        <source>instrument %1 has no usable calibration (%2): logging the raw readings only, no plot and no PDF (%3)</source>
        <translation>у прибора %1 нет годной калибровки (%2): пишутся только отсчёты, без диаграммы и без PDF (%3)</translation>
    </message>
    <message>
        <source>%1: the recording&apos;s instrument number &quot;%2&quot; cannot be given to the driver (empty, or not in code page 1251): give one with %3</source>
        <translation>%1: номер прибора «%2» из записи телеметрии нельзя передать драйверу (он пуст или не в кодировке 1251): задайте номер через %3</translation>
    </message>
    <message>
        <source>%1 is missing: the log print is made from the LAS files kept in the job folder</source>
        <translation>нет файла %1: диаграмма для заказчика строится из файлов LAS в папке работы</translation>
    </message>
    <message>
        <source>the driver shows no calibrated radii after Setup: the saved record was not loaded</source>
        <translation>после настройки драйвер не показывает калиброванных радиусов: сохранённая калибровка не загружена</translation>
    </message>
    <message>
        <source>the check in the ring failed: %1</source>
        <translation>проверка в кольце не удалась: %1</translation>
    </message>
    <message>
        <source>the check in the ring of %1 mm got %2 of %3 frames in normal mode</source>
        <translation>проверка в кольце %1 мм: кадров в режиме измерения %2 из %3</translation>
    </message>
    <message>
        <source>the tool was not put into the ring: %1</source>
        <translation>прибор не установлен в кольцо: %1</translation>
    </message>
    <message>
        <source>the tool was not taken out of the ring: %1</source>
        <translation>прибор не вынут из кольца: %1</translation>
    </message>
    <message>
        <source>the tool did not say that it stands where it was put: %1</source>
        <translation>прибор не подтвердил, что стоит там, куда его установили: %1</translation>
    </message>
    <message>
        <source>line lost at %1 (%2)</source>
        <translation>линия связи потеряна на %1 (%2)</translation>
    </message>
    <message>
        <source>line lost (%1)</source>
        <translation>линия связи потеряна (%1)</translation>
    </message>
    <message>
        <source>the tool was not brought up again: %1; its frames are not taken</source>
        <translation>прибор не удалось запустить снова: %1; его кадры не принимаются</translation>
    </message>
    <message>
        <source>line lost at %1, restored at %2</source>
        <translation>линия связи потеряна на %1, восстановлена на %2</translation>
    </message>
    <message>
        <source>line lost, restored at %1</source>
        <translation>линия связи была потеряна, восстановлена на %1</translation>
    </message>
    <message>
        <source>the tool lost its power at %1: it is brought up again</source>
        <translation>прибор потерял питание на %1: он запускается снова</translation>
    </message>
    <message>
        <source>the tool lost its power: it is brought up again</source>
        <translation>прибор потерял питание: он запускается снова</translation>
    </message>
    <message>
        <source>%1 m</source>
        <translation>%1 м</translation>
    </message>
    <message>
        <source>the line&apos;s depth units are too coarse for the depth step</source>
        <translation>единицы глубины линии связи крупнее шага по глубине</translation>
    </message>
    <message>
        <source>the line stayed lost for %1 s: the pass ends here</source>
        <translation>линии связи нет уже %1 с: запись на этом закончена</translation>
    </message>
    <message>
        <source>program loaded: %1 lines, %2 sections verified</source>
        <translation>программа загружена: строк %1, проверено разделов %2</translation>
    </message>
    <message>
        <source>loading the program</source>
        <translation>загрузка программы</translation>
    </message>
    <message>
        <source>powered up: no program</source>
        <translation>питание включено: программы нет</translation>
    </message>
    <message>
        <source>program upload rejected: section at line %1 not verified</source>
        <translation>программа не принята: раздел в строке %1 не проверен</translation>
    </message>
    <message>
        <source>program upload rejected: no sections</source>
        <translation>программа не принята: в ней нет разделов</translation>
    </message>
    <message>
        <source>program upload rejected: %1 (and %2 more)</source>
        <translation>программа не принята: %1 (других ошибок: %2)</translation>
    </message>
    <message>
        <source>program upload rejected: %1</source>
        <translation>программа не принята: %1</translation>
    </message>
    <message>
        <source>program upload interrupted after %1 of %2 lines by command %3</source>
        <translation>загрузка программы прервана командой %3 (передано строк %1 из %2)</translation>
    </message>
    <message>
        <source>line %1, byte %2: %3: %4</source>
        <translation>строка %1, байт %2: %3: %4</translation>
    </message>
    <message>
        <source>line %1: %2: %3</source>
        <translation>строка %1: %2: %3</translation>
    </message>
    <message>
        <source>missing opening escape</source>
        <translation>нет открывающей управляющей последовательности</translation>
    </message>
    <message>
        <source>missing closing escape</source>
        <translation>нет закрывающей управляющей последовательности</translation>
    </message>
    <message>
        <source>missing line</source>
        <translation>недостаёт строки</translation>
    </message>
    <message>
        <source>extra line</source>
        <translation>лишняя строка</translation>
    </message>
    <message>
        <source>unexpected line</source>
        <translation>неожиданная строка</translation>
    </message>
    <message>
        <source>terminator byte</source>
        <translation>завершающий байт</translation>
    </message>
    <message>
        <source>wrong length</source>
        <translation>неверная длина</translation>
    </message>
    <message>
        <source>bad digit</source>
        <translation>неверная цифра</translation>
    </message>
    <message>
        <source>empty section</source>
        <translation>пустой раздел</translation>
    </message>
    <message>
        <source>wrong sum</source>
        <translation>неверная контрольная сумма</translation>
    </message>
    <message>
        <source>a line after the end of the upload</source>
        <translation>строка после конца загрузки</translation>
    </message>
    <message>
        <source>a line after the closing escape: %1</source>
        <translation>строка после закрывающей управляющей последовательности: %1</translation>
    </message>
    <message>
        <source>an unknown section header, received %1</source>
        <translation>неизвестный заголовок раздела, принято %1</translation>
    </message>
    <message>
        <source>expected a section header or the closing escape, received %1</source>
        <translation>ожидался заголовок раздела или закрывающая управляющая последовательность, принято %1</translation>
    </message>
    <message>
        <source>expected the address, received %1</source>
        <translation>ожидался адрес, принято %1</translation>
    </message>
    <message>
        <source>expected a word or the check record, received %1</source>
        <translation>ожидалось слово или контрольная запись, принято %1</translation>
    </message>
    <message>
        <source>a check record begins with &quot;#123&quot;, received %1</source>
        <translation>контрольная запись начинается с «#123», принято %1</translation>
    </message>
    <message>
        <source>the %1 section opened at line %2 has no words</source>
        <translation>в разделе %1, открытом в строке %2, нет слов</translation>
    </message>
    <message>
        <source>no %1 in the %2 section opened at line %3</source>
        <translation>в разделе %2, открытом в строке %3, отсутствует %1</translation>
    </message>
    <message>
        <source>check record %1, but the address and the %2 words of the section opened at line %3 sum to %4</source>
        <translation>контрольная запись %1, а сумма адреса и слов раздела, открытого в строке %3 (слов: %2), равна %4</translation>
    </message>
    <message>
        <source>the upload carried no lines</source>
        <translation>в загрузке нет ни одной строки</translation>
    </message>
    <message>
        <source>the upload ended after %1 lines, %2 expected</source>
        <translation>загрузка кончилась раньше: строк %1, ожидалось %2</translation>
    </message>
    <message>
        <source>the upload carried %1 lines, %2 expected</source>
        <translation>в загрузке строк %1, ожидалось %2</translation>
    </message>
    <message>
        <source>%1 ends in %2; lines go out without a terminator</source>
        <translation>%1 кончается на %2; строки передаются без завершающего байта</translation>
    </message>
    <message>
        <source>%1 has %2 bytes; %3 has %4</source>
        <translation>%1: байт %2, а нужно %4 (%3)</translation>
    </message>
    <message>
        <source>address</source>
        <translation>адрес</translation>
    </message>
    <message>
        <source>check record</source>
        <translation>контрольная запись</translation>
    </message>
    <message>
        <source>an address</source>
        <translation>адрес</translation>
    </message>
    <message>
        <source>a check record</source>
        <translation>контрольная запись</translation>
    </message>
    <message>
        <source>unknown command %1</source>
        <translation>неизвестная команда %1</translation>
    </message>
    <message>
        <source>command %1: %2 bytes announced without data</source>
        <translation>команда %1: объявлено байт %2, а данных нет</translation>
    </message>
    <message>
        <source>mode command: unknown mode word %1</source>
        <translation>команда режима: неизвестное слово режима %1</translation>
    </message>
    <message>
        <source>mode command: bytes after the mode word are not zero: %1</source>
        <translation>команда режима: байты после слова режима не нулевые: %1</translation>
    </message>
    <message>
        <source>mode command: %1 bytes, expected %2</source>
        <translation>команда режима: байт %1, ожидалось %2</translation>
    </message>
    <message>
        <source>parameter block: arm words 0 and 1 have opposite signs (%1, %2): %3</source>
        <translation>блок параметров: слова рычагов 0 и 1 разных знаков (%1, %2): %3</translation>
    </message>
    <message>
        <source>parameter block: %1 bytes, expected %2</source>
        <translation>блок параметров: байт %1, ожидалось %2</translation>
    </message>
    <message>
        <source>program line %1 outside an upload</source>
        <translation>строка программы %1 вне загрузки</translation>
    </message>
    <message>
        <source>load end outside an upload: %1</source>
        <translation>конец загрузки, когда загрузки нет: %1</translation>
    </message>
    <message>
        <source>load end: expected 01 08 09 00, got %1</source>
        <translation>конец загрузки: ожидалось 01 08 09 00, получено %1</translation>
    </message>
    <message>
        <source>finish: expected no payload, got %1 bytes</source>
        <translation>завершение: данных не ожидалось, получено байт: %1</translation>
    </message>
    <message>
        <source>finish without a loaded program (tool %1)</source>
        <translation>завершение без загруженной программы (прибор: %1)</translation>
    </message>
    <message>
        <source>nothing</source>
        <translation>ничего</translation>
    </message>
    <message>
        <source>no program</source>
        <translation>программы нет</translation>
    </message>
    <message>
        <source>loading</source>
        <translation>идёт загрузка</translation>
    </message>
    <message>
        <source>loaded</source>
        <translation>программа загружена</translation>
    </message>
    <message>
        <source>running</source>
        <translation>работает</translation>
    </message>
    <message>
        <source>rejected</source>
        <translation>программа не принята</translation>
    </message>
    <message>
        <source>in a ring of radius %1 mm</source>
        <translation>в кольце радиусом %1 мм</translation>
    </message>
    <message>
        <source>out of the ring</source>
        <translation>вне кольца</translation>
    </message>
    <message>
        <source>the tool closed the line</source>
        <translation>прибор закрыл линию связи</translation>
    </message>
    <message>
        <source>no reply to a command sent %1 times; the tool had said nothing</source>
        <translation>нет ответа на команду (передана раз: %1); прибор ничего не сообщал</translation>
    </message>
    <message>
        <source>no reply to a command sent %1 times; the tool&apos;s last word: %2</source>
        <translation>нет ответа на команду (передана раз: %1); последнее сообщение прибора: %2</translation>
    </message>
    <message>
        <source>%1: cannot write the certificate: %2</source>
        <translation>%1: не удаётся записать сертификат: %2</translation>
    </message>
    <message>
        <source>the PDF cannot be drawn</source>
        <translation>PDF не удаётся построить</translation>
    </message>
    <message>
        <source>No space left on device</source>
        <translation>на диске нет места</translation>
    </message>
    <message>
        <source>Disk quota exceeded</source>
        <translation>превышена дисковая квота</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>нет прав доступа</translation>
    </message>
    <message>
        <source>Operation not permitted</source>
        <translation>операция не разрешена</translation>
    </message>
    <message>
        <source>Read-only file system</source>
        <translation>файловая система только для чтения</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>нет такого файла или папки</translation>
    </message>
    <message>
        <source>Not a directory</source>
        <translation>это не папка</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>это папка</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>ошибка ввода-вывода</translation>
    </message>
    <message>
        <source>File exists</source>
        <translation>файл уже есть</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>слишком длинное имя файла</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>открыто слишком много файлов</translation>
    </message>
    <message>
        <source>Too many open files in system</source>
        <translation>в системе открыто слишком много файлов</translation>
    </message>
    <message>
        <source>Connection refused</source>
        <translation>в соединении отказано</translation>
    </message>
    <message>
        <source>Connection timed out</source>
        <translation>время ожидания соединения истекло</translation>
    </message>
    <message>
        <source>No route to host</source>
        <translation>нет пути к узлу</translation>
    </message>
    <message>
        <source>Network is unreachable</source>
        <translation>сеть недоступна</translation>
    </message>
    <message>
        <source>Connection reset by peer</source>
        <translation>соединение сброшено другой стороной</translation>
    </message>
    <message>
        <source>Broken pipe</source>
        <translation>канал разорван</translation>
    </message>
    <message>
        <source>%1: %2: %3</source>
        <translation>%1: %2: %3</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>cannot be opened</source>
        <translation>не открывается</translation>
    </message>
    <message>
        <source>cannot create a temporary file</source>
        <translation>не удаётся создать временный файл</translation>
    </message>
    <message>
        <source>the writer has been closed</source>
        <translation>запись файла уже закрыта</translation>
    </message>
    <message>
        <source>write failed</source>
        <translation>ошибка записи</translation>
    </message>
    <message>
        <source>nothing written</source>
        <translation>ничего не записано</translation>
    </message>
    <message>
        <source>flush to disk failed</source>
        <translation>не удалось сбросить данные на диск</translation>
    </message>
    <message>
        <source>no rows: a LAS file needs at least one depth</source>
        <translation>нет строк: в файле LAS должна быть хотя бы одна глубина</translation>
    </message>
    <message>
        <source>seek failed</source>
        <translation>ошибка позиционирования в файле</translation>
    </message>
    <message>
        <source>close failed</source>
        <translation>ошибка закрытия файла</translation>
    </message>
    <message>
        <source>cannot rename the finished file</source>
        <translation>не удаётся переименовать готовый файл</translation>
    </message>
    <message>
        <source>%1: cannot write the PDF log: %2</source>
        <translation>%1: не удаётся записать диаграмму в PDF: %2</translation>
    </message>
    <message>
        <source>%1: cannot write the PDF log: %2 (%3)</source>
        <translation>%1: не удаётся записать диаграмму в PDF: %2 (%3)</translation>
    </message>
    <message>
        <source>the file cannot be created</source>
        <translation>файл не удаётся создать</translation>
    </message>
    <message>
        <source>the PDF cannot be started</source>
        <translation>PDF не удаётся начать</translation>
    </message>
    <message>
        <source>a new page cannot be started</source>
        <translation>не удаётся начать новую страницу</translation>
    </message>
    <message>
        <source>%1: the PDF log was given up</source>
        <translation>%1: запись диаграммы в PDF прервана</translation>
    </message>
    <message>
        <source>the log has no rows</source>
        <translation>в диаграмме нет строк</translation>
    </message>
    <message>
        <source>the PDF cannot be completed</source>
        <translation>PDF не удаётся завершить</translation>
    </message>
    <message>
        <source>the file cannot be completed</source>
        <translation>файл не удаётся завершить</translation>
    </message>
    <message>
        <source>%1: cannot write the plot: the PNG cannot be encoded</source>
        <translation>%1: не удаётся записать диаграмму: PNG не кодируется</translation>
    </message>
    <message>
        <source>%1: cannot write the plot: %2</source>
        <translation>%1: не удаётся записать диаграмму: %2</translation>
    </message>
    <message>
        <source>the PNG cannot be written</source>
        <translation>PNG не удаётся записать</translation>
    </message>
    <message>
        <source>%1: the strip would be %2 m long, more than a PDF page can be: print it on A4 (%3) or at 1:500</source>
        <translation>%1: лента была бы длиной %2 м, больше, чем вмещает страница PDF: печатайте на листах А4 (%3) или в масштабе 1:500</translation>
    </message>
    <message>
        <source>%1: cannot write the log print: %2</source>
        <translation>%1: не удаётся записать диаграмму для заказчика: %2</translation>
    </message>
    <message>
        <source>an unknown error</source>
        <translation>неизвестная ошибка</translation>
    </message>
    <message>
        <source>the file cannot be created: %1</source>
        <translation>файл не удаётся создать: %1</translation>
    </message>
    <message>
        <source>the file is not open</source>
        <translation>файл не открыт</translation>
    </message>
    <message>
        <source>the sync to the disk failed: %1</source>
        <translation>не удалось сбросить данные на диск: %1</translation>
    </message>
    <message>
        <source>the close failed: %1</source>
        <translation>ошибка закрытия файла: %1</translation>
    </message>
    <message>
        <source>the rename into place failed: %1</source>
        <translation>не удалось дать файлу окончательное имя: %1</translation>
    </message>
    <message>
        <source>the file is in place, but its folder cannot be synced to the disk: %1</source>
        <translation>файл на месте, но его папку не удаётся сбросить на диск: %1</translation>
    </message>
    <message>
        <source>%1: cannot write the file: %2</source>
        <translation>%1: не удаётся записать файл: %2</translation>
    </message>
    <message>
        <source>%1: at byte %2: %3</source>
        <translation>%1: в байте %2: %3</translation>
    </message>
    <message>
        <source>instrument number too long</source>
        <translation>номер прибора слишком длинный</translation>
    </message>
    <message>
        <source>cannot create: %1</source>
        <translation>не удаётся создать: %1</translation>
    </message>
    <message>
        <source>write failed: %1</source>
        <translation>ошибка записи: %1</translation>
    </message>
    <message>
        <source>the recording is closed</source>
        <translation>запись телеметрии уже закрыта</translation>
    </message>
    <message>
        <source>cannot write the frame count: %1</source>
        <translation>не удаётся записать число кадров: %1</translation>
    </message>
    <message>
        <source>cannot sync the frame count to the disk: %1</source>
        <translation>не удаётся сбросить число кадров на диск: %1</translation>
    </message>
    <message>
        <source>close failed: %1</source>
        <translation>ошибка закрытия файла: %1</translation>
    </message>
    <message>
        <source>sync to the disk failed: %1</source>
        <translation>не удалось сбросить данные на диск: %1</translation>
    </message>
    <message>
        <source>truncated: the file ends after %1 of %2 frames</source>
        <translation>файл оборван: в нём кадров %1 из %2</translation>
    </message>
    <message>
        <source>truncated frame record %1: %2 of %3 bytes</source>
        <translation>оборван кадр %1: байт %2 из %3</translation>
    </message>
    <message>
        <source>cannot open: %1</source>
        <translation>не открывается: %1</translation>
    </message>
    <message>
        <source>not a telemetry recording: it begins with %1, a recording with %2</source>
        <translation>это не запись телеметрии: файл начинается с %1, а запись телеметрии — с %2</translation>
    </message>
    <message>
        <source>truncated header: %1 of %2 bytes</source>
        <translation>заголовок оборван: байт %1 из %2</translation>
    </message>
    <message>
        <source>format version %1 is not supported (this reader knows %2)</source>
        <translation>версия формата %1 не поддерживается (известна версия %2)</translation>
    </message>
    <message>
        <source>unknown flags %1</source>
        <translation>неизвестные флаги %1</translation>
    </message>
    <message>
        <source>header length %1 is shorter than its %2 bytes</source>
        <translation>длина заголовка %1 меньше, чем занимает он сам (байт: %2)</translation>
    </message>
    <message>
        <source>negative frame count</source>
        <translation>отрицательное число кадров</translation>
    </message>
    <message>
        <source>depth units per metre must be positive</source>
        <translation>число единиц глубины на метр должно быть положительным</translation>
    </message>
    <message>
        <source>truncated header: the instrument number has %1 of %2 bytes</source>
        <translation>заголовок оборван: в номере прибора байт %1 из %2</translation>
    </message>
    <message>
        <source>truncated header: %1 bytes announced</source>
        <translation>заголовок оборван: объявлено байт: %1</translation>
    </message>
    <message>
        <source>foreign bytes after the last of %1 frames</source>
        <translation>посторонние байты после последнего кадра (кадров: %1)</translation>
    </message>
    <message>
        <source>no ring of %1 mm: the tool&apos;s arms reach rings of %2 to %3 mm only; the tool stays where it is</source>
        <translation>кольца %1 мм нет: рычаги прибора достают только кольца от %2 до %3 мм; прибор остаётся на месте</translation>
    </message>
    <message>
        <source>%1 %2: give the tool&apos;s address as %3</source>
        <translation>%1 %2: укажите адрес прибора в виде %3</translation>
    </message>
    <message>
        <source>no tool answered on %1: check that the tool (%2) is running there and the line is connected</source>
        <translation>по адресу %1 прибор не ответил: проверьте, что прибор (%2) там работает и линия связи подключена</translation>
    </message>
    <message>
        <source>no tool answered on %1 (%2): check that the tool (%3) is running there and the line is connected</source>
        <translation>по адресу %1 прибор не ответил (%2): проверьте, что прибор (%3) там работает и линия связи подключена</translation>
    </message>
    <message>
        <source>expected %1, received %2</source>
        <translation>ожидалось %1, принято %2</translation>
    </message>
    <message>
        <source>the upload ended after %1 lines without %2</source>
        <translation>загрузка кончилась без %2 (строк: %1)</translation>
    </message>
    <message>
        <source>%1 in %2 (%3); digits are 0-9 and upper-case %4</source>
        <translation>%1 в %2 (%3); допустимы цифры 0-9 и заглавные %4</translation>
    </message>
    <message>
        <source>a word of an %1 section</source>
        <translation>слово раздела %1</translation>
    </message>
    <message>
        <source>load announcement: expected %1, got %2</source>
        <translation>начало загрузки: ожидалось %1, получено %2</translation>
    </message>
    <message>
        <source>bad value for %1: &quot;%2&quot;</source>
        <translation>неверное значение %1: «%2»</translation>
    </message>
    <message>
        <source>%1 and %2 are the same depth: a pass needs two</source>
        <translation>%1 и %2 — одна и та же глубина: для записи нужен интервал</translation>
    </message>
    <message>
        <source>the depth step does not divide the range from %1 to %2</source>
        <translation>шаг по глубине не укладывается целое число раз в интервал от %1 до %2</translation>
    </message>
    <message>
        <source>the pass from %1 to %2 in steps of %3 has %4 depths, more than %5 %6</source>
        <translation>запись от %1 до %2 с шагом %3 — это %4 глубин, больше предела %5 %6</translation>
    </message>
    <message>
        <source>at %1 frames per second the pass of %2 frames would take more than a day: give a higher %3 or a shorter pass</source>
        <translation>при %1 кадрах в секунду запись из %2 кадров заняла бы больше суток: задайте больший %3 или интервал короче</translation>
    </message>
    <message>
        <source>%1: cannot open shared object file: %2</source>
        <translation>%1: не открывается файл разделяемой библиотеки: %2</translation>
    </message>
    <message>
        <source>%1: file too short</source>
        <translation>%1: файл слишком короткий</translation>
    </message>
    <message>
        <source>%1: undefined symbol: %2</source>
        <translation>%1: не найден символ %2</translation>
    </message>
    <message>
        <source>the driver module %1 (version %2) speaks boundary version %3, this host speaks %4: install a module and a host of the same boundary version</source>
        <translation>модуль драйвера %1 (версия %2) работает по интерфейсу версии %3, а эта программа — по версии %4: установите модуль и программу одной версии интерфейса</translation>
    </message>
    <message>
        <source>cannot load the driver module %1: %2</source>
        <translation>не удаётся загрузить модуль драйвера %1: %2</translation>
    </message>
    <message>
        <source>unknown reason</source>
        <translation>причина неизвестна</translation>
    </message>
    <message>
        <source>%1 is no driver module: it exports no %2</source>
        <translation>%1 — не модуль драйвера: в нём нет функции %2</translation>
    </message>
    <message>
        <source>%1: %2 returned no driver</source>
        <translation>%1: функция %2 не вернула драйвер</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must be %2</source>
        <translation>поле «%1» должно содержать %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is missing</source>
        <translation>нет поля «%1»</translation>
    </message>
    <message>
        <source>a text</source>
        <translation>текст</translation>
    </message>
    <message>
        <source>a number</source>
        <translation>число</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must hold one number per arm</source>
        <translation>поле «%1» должно содержать по одному числу на каждый рычаг</translation>
    </message>
    <message>
        <source>cannot be read (%1)</source>
        <translation>не читается (%1)</translation>
    </message>
    <message>
        <source>is no check record (%1)</source>
        <translation>не является файлом контроля в кольцах (%1)</translation>
    </message>
    <message>
        <source>is no check record of this loghost&apos;s format</source>
        <translation>не является файлом контроля в кольцах того формата, который знает эта версия программы</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must hold the two rings</source>
        <translation>поле «%1» должно содержать оба кольца</translation>
    </message>
    <message>
        <source>unterminated object</source>
        <translation>объект не закрыт</translation>
    </message>
    <message>
        <source>missing name separator</source>
        <translation>нет двоеточия после имени поля</translation>
    </message>
    <message>
        <source>unterminated array</source>
        <translation>массив не закрыт</translation>
    </message>
    <message>
        <source>missing value separator</source>
        <translation>нет запятой между значениями</translation>
    </message>
    <message>
        <source>illegal value</source>
        <translation>недопустимое значение</translation>
    </message>
    <message>
        <source>invalid termination by number</source>
        <translation>текст оборван на числе</translation>
    </message>
    <message>
        <source>illegal number</source>
        <translation>недопустимое число</translation>
    </message>
    <message>
        <source>invalid escape sequence</source>
        <translation>недопустимая экранированная последовательность</translation>
    </message>
    <message>
        <source>invalid UTF8 string</source>
        <translation>недопустимая последовательность байтов в строке</translation>
    </message>
    <message>
        <source>unterminated string</source>
        <translation>строка не закрыта</translation>
    </message>
    <message>
        <source>object is missing after a comma</source>
        <translation>после запятой нет объекта</translation>
    </message>
    <message>
        <source>too large document</source>
        <translation>документ слишком велик</translation>
    </message>
    <message>
        <source>garbage at the end of the document</source>
        <translation>посторонние символы в конце документа</translation>
    </message>
    <message>
        <source>too deeply nested document</source>
        <translation>слишком глубокая вложенность</translation>
    </message>
    <message>
        <source>a depth in metres with at most three decimals</source>
        <translation>глубину в метрах не более чем с тремя знаками после точки</translation>
    </message>
    <message>
        <source>not a job header (&quot;%1&quot; is not &quot;%2&quot;)</source>
        <translation>это не заголовок работы (поле «%1» не равно «%2»)</translation>
    </message>
    <message>
        <source>a whole number from 1</source>
        <translation>целое число от 1</translation>
    </message>
    <message>
        <source>format version %1 is newer than this loghost reads (%2): use the loghost that wrote it</source>
        <translation>версия формата %1 новее той, что читает эта версия программы (%2): откройте файл той версией программы, которая его записала</translation>
    </message>
    <message>
        <source>millimetres above 0 and at most 100</source>
        <translation>миллиметры больше 0 и не более 100</translation>
    </message>
    <message>
        <source>unknown field &quot;%1&quot;</source>
        <translation>неизвестное поле «%1»</translation>
    </message>
    <message>
        <source>%1: cannot be written: %2</source>
        <translation>%1: не удаётся записать: %2</translation>
    </message>
    <message>
        <source>%1: cannot be read: %2</source>
        <translation>%1: не читается: %2</translation>
    </message>
    <message>
        <source>%1 line %2: %3</source>
        <translation>%1, строка %2: %3</translation>
    </message>
    <message>
        <source>the %1 value is no number</source>
        <translation>значение %1 — не число</translation>
    </message>
    <message>
        <source>a value is no number</source>
        <translation>значение — не число</translation>
    </message>
    <message>
        <source>the row does not hold one value per curve</source>
        <translation>в строке не по одному значению на каждую кривую</translation>
    </message>
    <message>
        <source>%1: cannot be read (%2)</source>
        <translation>%1: не читается (%2)</translation>
    </message>
    <message>
        <source>%1 line %2: %3; correct the map of curve names</source>
        <translation>%1, строка %2: %3; исправьте таблицу имён кривых</translation>
    </message>
    <message>
        <source>expected two names, the curve&apos;s and the company&apos;s, and found %1</source>
        <translation>ожидались два имени, кривой и заказчика, а найдено: %1</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a LAS mnemonic a reader takes: use Latin letters, digits, &apos;_&apos; and &apos;-&apos;</source>
        <translation>«%1» — не мнемоника, которую примет читатель LAS: используйте латинские буквы, цифры, «_» и «-»</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is renamed twice (first on line %2)</source>
        <translation>«%1» переименована дважды (впервые в строке %2)</translation>
    </message>
    <message>
        <source>%1: the map of curve names cannot be read: %2</source>
        <translation>%1: таблица имён кривых не читается: %2</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>это папка</translation>
    </message>
    <message>
        <source>&quot;%1&quot; names no curve of the log (its curves: %2)</source>
        <translation>«%1» — нет такой кривой в записи (её кривые: %2)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; would be the name of two curves, %2 and %3: give each curve a name of its own</source>
        <translation>«%1» стало бы именем двух кривых, %2 и %3: дайте каждой кривой своё имя</translation>
    </message>
    <message>
        <source>the depth %1</source>
        <translation>кривая глубины %1</translation>
    </message>
    <message>
        <source>is no pass record of this loghost&apos;s format</source>
        <translation>не является описанием записи того формата, который знает эта версия программы</translation>
    </message>
    <message>
        <source>&quot;%1&quot; and &quot;%2&quot; are missing</source>
        <translation>нет полей «%1» и «%2»</translation>
    </message>
    <message>
        <source>%1: %2; make the check again with %3</source>
        <translation>%1: %2; выполните контроль заново программой %3</translation>
    </message>
    <message>
        <source>%1: %2; correct the job header or write it again with %3</source>
        <translation>%1: %2; исправьте заголовок работы или запишите его заново программой %3</translation>
    </message>
    <message>
        <source>line %1: not valid %3 (%2)</source>
        <translation>строка %1: текст не по правилам %3 (%2)</translation>
    </message>
    <message>
        <source>not a job header (no %1 object)</source>
        <translation>это не заголовок работы (нет объекта %1)</translation>
    </message>
    <message>
        <source>%1: no curves: it is no LAS file %2 wrote</source>
        <translation>%1: нет кривых: это не файл LAS, записанный программой %2</translation>
    </message>
    <message>
        <source>%1: %2; log the pass again with %3</source>
        <translation>%1: %2; выполните запись заново программой %3</translation>
    </message>
    <message>
        <source>%1 or {&quot;%2&quot;: %4, &quot;%3&quot;: %4} with two different depths</source>
        <translation>%1 или {&quot;%2&quot;: %4, &quot;%3&quot;: %4} с двумя разными глубинами</translation>
    </message>
    <message>
        <source>%1 or a whole number from 1</source>
        <translation>%1 или целое число от 1</translation>
    </message>
    <message>
        <source>%1 or metres within 10000 of the datum</source>
        <translation>%1 или метры, не далее 10000 от уровня приведения</translation>
    </message>
    <message>
        <source>%1, &quot;%2&quot; or &quot;%3&quot;</source>
        <translation>%1, «%2» или «%3»</translation>
    </message>
    <message>
        <source>%1 has no curve %2: the repeatability cannot be taken</source>
        <translation>в %1 нет кривой %2: повторяемость не определить</translation>
    </message>
</context>
<context>
    <name>RepeatText</name>
    <message>
        <source>%1: not compared at any depth</source>
        <translation>%1: ни на одной глубине не сравнивалось</translation>
    </message>
    <message>
        <source>%1: mean |difference| %2 mm, largest %3 mm at %4 m (%5 depths)</source>
        <translation>%1: среднее |расхождение| %2 мм, наибольшее %3 мм на %4 м (глубин: %5)</translation>
    </message>
    <message>
        <source>mean diameter</source>
        <translation>средний диаметр</translation>
    </message>
    <message>
        <source>radius %1</source>
        <translation>радиус %1</translation>
    </message>
    <message>
        <source>Repeatability, repeat pass minus main pass, on %1 common depths:</source>
        <translation>Повторяемость, повторный замер минус основной, на %1 общих глубинах:</translation>
    </message>
</context>
<context>
    <name>Summary</name>
    <message>
        <source>summary:</source>
        <translation>сводка:</translation>
    </message>
    <message>
        <source>depth range</source>
        <translation>интервал записи</translation>
    </message>
    <message>
        <source>%1 - %2 m (%3 rows)</source>
        <translation>%1 - %2 м (строк: %3)</translation>
    </message>
    <message>
        <source>rows without values</source>
        <translation>строк без значений</translation>
    </message>
    <message>
        <source>diameter</source>
        <translation>диаметр</translation>
    </message>
    <message>
        <source>min %1, max %2, mean %3 mm</source>
        <translation>мин. %1, макс. %2, сред. %3 мм</translation>
    </message>
    <message>
        <source>hole size</source>
        <translation>средний диаметр</translation>
    </message>
    <message>
        <source>min %1, max %2, mean %3 mm (bit %4 mm)</source>
        <translation>мин. %1, макс. %2, сред. %3 мм (долото %4 мм)</translation>
    </message>
    <message>
        <source>largest ovality</source>
        <translation>наиб. овальность</translation>
    </message>
    <message>
        <source>%1 mm</source>
        <translation>%1 мм</translation>
    </message>
    <message>
        <source>washouts</source>
        <translation>каверны</translation>
    </message>
    <message>
        <source>none (more than %1 mm over the bit size)</source>
        <translation>нет (превышение над долотом более %1 мм)</translation>
    </message>
    <message>
        <source>%1 (more than %2 mm over the bit size):</source>
        <translation>%1 (превышение над долотом более %2 мм):</translation>
    </message>
    <message>
        <source>%1 - %2 m, up to %3 mm at %4 m</source>
        <translation>%1 - %2 м, до %3 мм на глубине %4 м</translation>
    </message>
    <message>
        <source>hole volume</source>
        <translation>объём ствола</translation>
    </message>
    <message>
        <source>%1 m3 (bit size %2 m3, excess %3 m3)</source>
        <translation>%1 м³ (по долоту %2 м³, избыток %3 м³)</translation>
    </message>
    <message>
        <source>of which %1 m without values, bridged between the rows around them</source>
        <translation>из них %1 м без значений, перекрыты по соседним строкам</translation>
    </message>
</context>
</TS>
