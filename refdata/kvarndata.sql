-- =============================================================================
-- kvarndata.sql — reference database of the ARN program (SQLite dialect)
--
-- The build turns this file into the encrypted, read-only "kvarndata.sdb"
-- installed beside the executable. The program reads the dictionaries once at
-- start-up (suppliers, roles, participation options, identification kinds,
-- measure families, choice lists with their values, conditions, measure
-- filters, the measure catalogue with its conditions) and queries the four
-- curve tables each time it computes a measure.
--
-- Conventions of this file
--  * Declared types follow the project file's: INTEGER, NVARCHAR(n), BIT
--    (0 false, 1 true), FLOAT. The program asks each column for an integer, a
--    text, a Boolean (0 is false) or a real, and reads NULL as 0, the empty
--    text or false; the declared types themselves are our choice.
--  * Texts are UTF-8, French, with the typographic apostrophe ’ (so no quote
--    ever needs doubling).
--  * Curve selection columns (nature, market, tariff, energy source): 0 and
--    NULL both mean "any building". Codes:
--      nature   1 new building, 2 existing building
--      market   1 commercial, 2 industrial, 3 institutional (private
--               institutional included), 4 agricultural
--      source   1 electricity, 2 fuel, 3 multi-source
--      tariff   1 and 11 "G ou Flex G", 2 other, 12 "G9, M, L, LG et Autres",
--               13 "DP & DM"; a building of tariff 14 is looked up as 13.
--  * The calculation takes, among the rows that match a building, the one
--    with the smallest ValeurLimite at or above the key (X divided by the Y
--    search factor). So:
--      - rows that could match the same building never share a limit (the
--        chosen row would be arbitrary);
--      - a specific row overrides a general one by carrying a smaller limit
--        (999998 under a general 999999).
--  * Support: "bonus" columns apply to buildings of detailed tariff 11 whose
--    detailed market is not institutional (private institutional is bonus).
--
-- Example buildings used by the hand-computed results in the comments
--  B1 commercial, existing, electricity, tariff 11 — bonus
--  B2 industrial, new, multi-source, tariff 13
--  B3 agricultural, existing, electricity, tariff 14 (curves of tariff 13)
--  B4 private institutional, new, electricity, tariff 11 — bonus
--  B5 institutional, existing, fuel, tariff 11 — not bonus
-- Unless a comment says otherwise, every input not mentioned is neutral
-- (value, gain and dollar factor 1.0; Y search factor 1.0).
-- Savings v = trunc((X·M + B·F)·Y·Z·S·Kgain·Pgain·Ngain + 0.0001); an amount
-- is savings × level (× K, P, N dollar factors) rounded half up to the cent.
-- =============================================================================

-- -----------------------------------------------------------------------------
-- Header: the program checks this row (case ignored) and refuses any other.
-- -----------------------------------------------------------------------------
CREATE TABLE tblVelorMaudin (
  id_VelorMaudin INTEGER PRIMARY KEY NOT NULL,
  KV_PROG        NVARCHAR(50) NULL,
  KV_Version     NVARCHAR(50) NULL
);
INSERT INTO tblVelorMaudin (id_VelorMaudin, KV_PROG, KV_Version) VALUES (1, 'KV-ARN', '5.1');

-- -----------------------------------------------------------------------------
-- Electricity suppliers. Velor-Maudin is the maker (EstKV): its buildings need
-- the contract and meter numbers. Suppliers 2 to 4 share order 2 and are
-- listed by name compared without accents: Coopérative, Électricité, Hydro
-- (a plain code-point comparison would put É after H). Names are unique:
-- the step-3 grid finds a supplier by its name.
-- -----------------------------------------------------------------------------
CREATE TABLE tblFournisseurElectricite (
  id_FournisseurElectricite    INTEGER PRIMARY KEY NOT NULL,
  FournisseurElectricite_Nom   NVARCHAR(100) NOT NULL,
  FournisseurElectricite_EstKV BIT NOT NULL DEFAULT 0,
  FournisseurElectricite_Ordre INTEGER NOT NULL DEFAULT 0
);
INSERT INTO tblFournisseurElectricite VALUES
  (1, 'Velor-Maudin',                                          1, 1),
  (2, 'Hydro-Lanoraie',                                        0, 2),
  (3, 'Électricité municipale de Valbrune',                    0, 2),
  (4, 'Coopérative régionale d’électricité de Saint-Aurèle',   0, 2),
  (5, 'Réseau municipal de Saint-Onésime',                     0, 3);

-- -----------------------------------------------------------------------------
-- Roles of people responsible: 1 is the internal role, 2 the external role.
-- -----------------------------------------------------------------------------
CREATE TABLE tblRoleResponsable (
  id_RoleResponsable          INTEGER PRIMARY KEY NOT NULL,
  RoleResponsable_Description NVARCHAR(100) NOT NULL,
  RoleResponsable_EstInterne  BIT NOT NULL DEFAULT 0,
  RoleResponsable_Ordre       INTEGER NOT NULL DEFAULT 0
);
INSERT INTO tblRoleResponsable VALUES
  (1, 'Responsable chez le participant', 1, 1),
  (2, 'Responsable chez le partenaire',  0, 2);

-- -----------------------------------------------------------------------------
-- Participation options: 1 client alone (the default), 2 client with a
-- partner, 3 aggregator. Only option 2 involves an external partner; the
-- aggregator submits alone, so it is internal like option 1.
-- -----------------------------------------------------------------------------
CREATE TABLE tblOptionParticipation (
  id_OptionParticipation          INTEGER PRIMARY KEY NOT NULL,
  OptionParticipation_Description NVARCHAR(200) NOT NULL,
  OptionParticipation_EstInterne  BIT NOT NULL DEFAULT 0,
  OptionParticipation_Ordre       INTEGER NOT NULL DEFAULT 0
);
INSERT INTO tblOptionParticipation VALUES
  (1, 'Participant seul',                                                        1, 1),
  (2, 'Participant assisté d’un partenaire ou partenaire au nom du participant', 0, 2),
  (3, 'Agrégateur',                                                              1, 3);

-- -----------------------------------------------------------------------------
-- Kinds of participant identification: 1 NEQ (the default), 2 TVQ, 3 other.
-- Masks, checks and messages are fixed by id in the program, not stored here.
-- Offer flags: all three in the general programme (_ARN); only the NEQ in the
-- agricultural programme (_Agricole), whose lookup then holds one row and is
-- read-only.
-- -----------------------------------------------------------------------------
CREATE TABLE tblIdentificationParticipant (
  id_IdentificationParticipant          INTEGER PRIMARY KEY NOT NULL,
  IdentificationParticipant_Description NVARCHAR(100) NOT NULL,
  IdentificationParticipant_ARN         BIT NOT NULL DEFAULT 0,
  IdentificationParticipant_Agricole    BIT NOT NULL DEFAULT 0,
  IdentificationParticipant_Ordre       INTEGER NOT NULL DEFAULT 0
);
INSERT INTO tblIdentificationParticipant VALUES
  (1, 'NEQ (numéro d’entreprise du Maudin)',      1, 1, 1),
  (2, 'Numéro d’inscription à la TVQ',            1, 0, 2),
  (3, 'Autre identification (particulier)',      1, 0, 3);

-- -----------------------------------------------------------------------------
-- Measure families: a tree three levels deep (parent 0 = top level).
--  * AssistantNo 1: the lighting-product lookup (family 10, measures 25, 29,
--    30, 34, 309 to 312); 2: the heat-pump lookup (family 20, measures 314
--    and 315); 0 everywhere else.
--  * Order ties: top-level 3 and 4 (Air comprimé before Moteurs); level-3
--    110 and 111 (Détecteurs before Gradation).
--  * 111 has "&" in its name (doubled on buttons and captions).
--  * 112 holds no measure and no sub-family: available for no nature, while
--    its parent 11 and grand-parent 1 are available through 110 and 111.
--  * 1, 2, 3, 5, 6, 7 and 11 hold only sub-families (4 and 8 hold measures
--    themselves).
-- -----------------------------------------------------------------------------
CREATE TABLE tblFamilleMesure (
  id_FamilleMesure                    INTEGER PRIMARY KEY NOT NULL,
  FamilleMesure_Nom                   NVARCHAR(200) NOT NULL,
  FamilleMesure_FamilleMesureParentID INTEGER NOT NULL DEFAULT 0,
  FamilleMesure_Ordre                 INTEGER NOT NULL DEFAULT 0,
  FamilleMesure_NoHelpTopic           INTEGER NOT NULL DEFAULT 0,
  FamilleMesure_AssistantNo           INTEGER NOT NULL DEFAULT 0
);
INSERT INTO tblFamilleMesure VALUES
  -- id   name                                              parent ordre help  wizard
  (1,   'Éclairage',                                           0,  1, 11101, 0),
  (10,  'Luminaires DEL homologués DLC',                       1,  1, 11110, 1),
  (11,  'Commandes d’éclairage',                               1,  2, 11111, 0),
  (110, 'Détecteurs de présence',                             11,  1, 11112, 0),
  (111, 'Gradation & lumière naturelle',                      11,  1, 11113, 0),
  (112, 'Commandes en réseau',                                11,  2, 11114, 0),
  (2,   'Chauffage, ventilation et climatisation',             0,  2, 11102, 0),
  (20,  'Thermopompes homologuées ENERGY STAR',                2,  1, 11120, 2),
  (21,  'Chauffage et eau chaude',                             2,  2, 11121, 0),
  (22,  'Ventilation',                                         2,  3, 11122, 0),
  (23,  'Climatisation et refroidisseurs',                     2,  4, 11123, 0),
  (24,  'Régulation et optimisation',                          2,  5, 11124, 0),
  (3,   'Moteurs et entraînements',                            0,  3, 11103, 0),
  (30,  'Moteurs à haut rendement',                            3,  1, 11130, 0),
  (31,  'Entraînements à fréquence variable (EFV)',            3,  2, 11131, 0),
  (4,   'Air comprimé',                                        0,  3, 11104, 0),
  (5,   'Réfrigération',                                       0,  5, 11105, 0),
  (50,  'Réfrigération commerciale',                           5,  1, 11150, 0),
  (51,  'Arénas et centres de ski',                            5,  2, 11151, 0),
  (52,  'Réfrigération industrielle',                          5,  3, 11152, 0),
  (6,   'Mesures agricoles et horticoles',                     0,  6, 11106, 0),
  (60,  'Éclairage horticole',                                 6,  1, 11160, 0),
  (61,  'Bâtiments d’élevage',                                 6,  2, 11161, 0),
  (62,  'Irrigation et pompage',                               6,  3, 11162, 0),
  (7,   'Stockage thermique et gestion de la pointe',          0,  7, 11107, 0),
  (8,   'Procédés industriels',                                0,  8, 11108, 0);

-- -----------------------------------------------------------------------------
-- Choice lists and their values.
--  * Each value has a description, a wizard maximum (used only by the
--    lighting lookup to place a luminous flux in a class: the value whose
--    maximum is the smallest strictly above the flux), an order, and per
--    nature (BE existing, NB new) an offer flag, a value, a second-value flag
--    and a second value. The second value is the Y search factor for Y
--    inputs and the dollar factor for K, N and P inputs; without its flag it
--    reads as 1.0.
--  * Lists shared by several inputs: 3 (K6, P3, Z11), 4 (N1, P2, Z12),
--    5 (P1, Z13), 6 (K5, Z9), 7 (S3, Z4), 19 (X23, Y2).
--  * Value ids are unique across lists.
-- -----------------------------------------------------------------------------
CREATE TABLE tblListeChoix (
  id_ListeChoix   INTEGER PRIMARY KEY NOT NULL,
  ListeChoix_Code NVARCHAR(50) NOT NULL
);
INSERT INTO tblListeChoix VALUES
  (1,  'FLUX_LUMINEUX_EXTERIEUR'),   -- X25
  (2,  'VOCATION'),                  -- Z3
  (3,  'HEURES_OPERATION'),          -- K6, P3, Z11
  (4,  'TYPE_COMPRESSEUR'),          -- N1, P2, Z12
  (5,  'OPTION_CHAUFFAGE'),          -- P1, Z13
  (6,  'MICROCLIMAT'),               -- K5, Z9
  (7,  'TYPE_CHAUFFE_EAU'),          -- S3, Z4
  (8,  'SOURCE_ENERGIE'),            -- S1
  (9,  'UTILISATION_ENERGIE_RECUPEREE'), -- S2
  (10, 'MESURAGE_CONTINU'),          -- Z1
  (11, 'REGULATION_AJOUTEE'),        -- Z2
  (12, 'PRESENCE_EFV'),              -- Z5
  (13, 'RAPPORT_CHARGE'),            -- Z7
  (14, 'DIFFERENCE_TEMPERATURE'),    -- Z8
  (15, 'FOURNISSEUR_ELECTRICITE'),   -- Z10
  (16, 'TEMPERATURE_CONDENSATION'),  -- X14
  (17, 'PUISSANCE_MOTEUR'),          -- X9
  (18, 'PUISSANCE_VENTILATEUR_TOUR'),-- X16
  (19, 'NOMBRE_GLACE'),              -- X23, Y2
  (20, 'NOMBRE_PISTE'),              -- X24
  (21, 'FLUX_PHOTON'),               -- X26
  (22, 'FACTURE_PUISSANCE'),         -- X33
  (23, 'TARIF_OPTION'),              -- Y3
  (24, 'OPTIONS_HOTTE'),             -- K1
  (25, 'TYPE_ACCUMULATEUR'),         -- K2
  (26, 'INJECTION_CHALEUR'),         -- K3
  (27, 'TYPE_PUITS'),                -- K4
  (28, 'CAPTEUR_SOLAIRE'),           -- K7
  (29, 'TYPE_RECUPERATION'),         -- K8
  (30, 'LISTE_RESERVEE');            -- no value yet: loads as an empty list

CREATE TABLE tblListeChoixValeur (
  id_ListeChoixValeur          INTEGER PRIMARY KEY NOT NULL,
  ListeChoixValeur_ListeChoixID INTEGER NOT NULL,
  ListeChoixValeur_Description NVARCHAR(200) NOT NULL,
  ListeChoixValeur_WizValeurMax FLOAT NULL,
  ListeChoixValeur_Ordre       INTEGER NOT NULL DEFAULT 0,
  ListeChoixValeur_ActifBE     BIT NULL,
  ListeChoixValeur_ActifNB     BIT NULL,
  ListeChoixValeur_ValeurBE    FLOAT NULL,
  ListeChoixValeur_ValeurNB    FLOAT NULL,
  ListeChoixValeur_Actif2BE    BIT NULL,
  ListeChoixValeur_Actif2NB    BIT NULL,
  ListeChoixValeur_Valeur2BE   FLOAT NULL,
  ListeChoixValeur_Valeur2NB   FLOAT NULL
);
CREATE INDEX idxListeChoixValeur_ListeChoixID ON tblListeChoixValeur (ListeChoixValeur_ListeChoixID);

-- List 1, X25 outdoor luminous flux (measures 25, 29, 310, 312). The value is
-- the power saved per luminaire in kW: less for a new building, whose
-- reference lighting is already efficient. The lighting lookup places the
-- product's flux by the wizard maxima, per nature:
--   existing: 101 (<5000), 102 (<10000), 103 (<20000), 105 (<50000), 106
--   new:      101, 102, 103, 104 (everything from 20000 lm)
--   e.g. 30000 lm gives 105 for an existing building and 104 for a new one;
--   5000 lm gives 102 (the maximum must be strictly above the flux);
--   1000000 lm or more matches nothing.
-- 107 is retired: its four flags are NULL, so it is offered for no nature and
-- the lookup never picks it although its maximum would fit 2000 lm.
INSERT INTO tblListeChoixValeur VALUES
  -- id  list description                           wizmax  ord  aBE aNB  vBE    vNB    a2BE a2NB v2BE v2NB
  (101, 1, 'Moins de 5 000 lm',                       5000,   1,  1,  1,  0.100, 0.050, 0,   0,   0,   0),
  (102, 1, 'De 5 000 à 9 999 lm',                    10000,   2,  1,  1,  0.200, 0.100, 0,   0,   0,   0),
  (103, 1, 'De 10 000 à 19 999 lm',                  20000,   3,  1,  1,  0.350, 0.175, 0,   0,   0,   0),
  (104, 1, '20 000 lm et plus',                    1000000,   4,  0,  1,  0,     0.300, 0,   0,   0,   0),
  (105, 1, 'De 20 000 à 49 999 lm',                  50000,   4,  1,  0,  0.600, 0,     0,   0,   0,   0),
  (106, 1, '50 000 lm et plus',                    1000000,   5,  1,  0,  0.900, 0,     0,   0,   0,   0),
  (107, 1, 'Lampadaire décoratif (retiré)',           3000,   9,  NULL, NULL, 0.050, 0.050, NULL, NULL, NULL, NULL);

-- List 2, Z3 building vocation (measure 241): a savings factor that differs
-- by nature; 205 is offered for existing buildings only, 206 for new ones.
-- 203 and 207 share order 2: without accents É sorts before H, so
-- "Établissement…" comes before "Hôtellerie".
INSERT INTO tblListeChoixValeur VALUES
  (201, 2, 'Bureaux',                          NULL, 1, 1, 1, 1.00, 0.80, 0, 0, 0, 0),
  (207, 2, 'Hôtellerie',                       NULL, 2, 1, 1, 1.10, 0.85, 0, 0, 0, 0),
  (203, 2, 'Établissement d’enseignement',     NULL, 2, 1, 1, 0.90, 0.70, 0, 0, 0, 0),
  (202, 2, 'Commerce de détail',               NULL, 3, 1, 1, 1.20, 0.90, 0, 0, 0, 0),
  (204, 2, 'Établissement de santé',           NULL, 4, 1, 1, 1.50, 1.20, 0, 0, 0, 0),
  (205, 2, 'Entrepôt',                         NULL, 5, 1, 0, 0.50, 0,    0, 0, 0, 0),
  (206, 2, 'Centre de données',                NULL, 6, 0, 1, 0,    2.00, 0, 0, 0, 0);

-- List 3, hours of operation per week, shared by K6 (300), P3 (221) and Z11
-- (320, 620). The value is a savings gain; 304 also carries a dollar factor
-- of 1.10 (used by K and P, ignored by Z).
INSERT INTO tblListeChoixValeur VALUES
  (301, 3, 'Moins de 40 h',      NULL, 1, 1, 1, 0.5, 0.5, 0, 0, 0,    0),
  (302, 3, 'De 40 à 79 h',       NULL, 2, 1, 1, 1.0, 1.0, 0, 0, 0,    0),
  (303, 3, 'De 80 à 119 h',      NULL, 3, 1, 1, 1.5, 1.5, 0, 0, 0,    0),
  (304, 3, '120 h et plus',      NULL, 4, 1, 1, 2.0, 2.0, 1, 1, 1.10, 1.10);

-- List 4, compressor type, shared by N1 (500), P2 (400) and Z12 (403).
-- 403 has a second value for existing buildings only: its dollar factor is
-- 1.25 for an existing building and 1.0 for a new one.
INSERT INTO tblListeChoixValeur VALUES
  (401, 4, 'À piston',             NULL, 1, 1, 1, 1.00, 1.00, 0, 0, 0,    0),
  (402, 4, 'À vis',                NULL, 2, 1, 1, 1.10, 1.10, 0, 0, 0,    0),
  (403, 4, 'Centrifuge',           NULL, 3, 1, 1, 1.20, 1.20, 1, 0, 1.25, 0),
  (404, 4, 'À spirale (scroll)',   NULL, 4, 1, 1, 0.90, 0.90, 0, 0, 0,    0);

-- List 5, heating option, shared by P1 (314, 315) and Z13 (210).
INSERT INTO tblListeChoixValeur VALUES
  (501, 5, 'Chauffage d’appoint électrique',     NULL, 1, 1, 1, 1.00, 1.00, 0, 0, 0,    0),
  (502, 5, 'Chauffage d’appoint au combustible', NULL, 2, 1, 1, 0.70, 0.70, 1, 1, 0.80, 0.80),
  (503, 5, 'Thermopompe seule, sans appoint',    NULL, 3, 1, 1, 1.10, 1.10, 0, 0, 0,    0);

-- List 6, condensers in a microclimate, shared by K5 (521) and Z9 (500).
INSERT INTO tblListeChoixValeur VALUES
  (601, 6, 'Oui', NULL, 1, 1, 1, 1.15, 1.15, 0, 0, 0, 0),
  (602, 6, 'Non', NULL, 2, 1, 1, 1.00, 1.00, 0, 0, 0, 0);

-- List 7, water-heater type, shared by S3 (214) and Z4 (215); a building
-- heated by fuel is not new in this programme (703 existing only).
INSERT INTO tblListeChoixValeur VALUES
  (701, 7, 'Chauffe-eau électrique',            NULL, 1, 1, 1, 1.00, 1.00, 0, 0, 0, 0),
  (702, 7, 'Chauffe-eau biénergie',             NULL, 2, 1, 1, 0.60, 0.60, 0, 0, 0, 0),
  (703, 7, 'Chauffe-eau au mazout ou au propane', NULL, 3, 1, 0, 0.10, 0,  0, 0, 0, 0);

-- List 8, S1 energy source of the heating (220, multi-source buildings only).
INSERT INTO tblListeChoixValeur VALUES
  (801, 8, 'Électricité',                              NULL, 1, 1, 1, 1.00, 1.00, 0, 0, 0, 0),
  (802, 8, 'Gaz naturel',                              NULL, 2, 1, 1, 0.20, 0.20, 0, 0, 0, 0),
  (803, 8, 'Mazout ou propane',                        NULL, 3, 1, 1, 0.20, 0.20, 0, 0, 0, 0),
  (804, 8, 'Biénergie (électricité et combustible)',   NULL, 4, 1, 1, 0.60, 0.60, 0, 0, 0, 0);

-- List 9, S2 use of the recovered energy (403, multi-source buildings only).
INSERT INTO tblListeChoixValeur VALUES
  (901, 9, 'Chauffage des locaux à l’électricité',      NULL, 1, 1, 1, 1.00, 1.00, 0, 0, 0, 0),
  (902, 9, 'Eau de procédé chauffée à l’électricité',   NULL, 2, 1, 1, 1.20, 1.20, 0, 0, 0, 0),
  (903, 9, 'Préchauffage d’un appareil au combustible', NULL, 3, 1, 1, 0.25, 0.25, 0, 0, 0, 0);

-- List 10, Z1 continuous metering option (242).
INSERT INTO tblListeChoixValeur VALUES
  (1001, 10, 'Compteurs et logiciel de suivi', NULL, 1, 1, 1, 1.0, 1.0, 0, 0, 0, 0),
  (1002, 10, 'Compteurs seuls',                NULL, 2, 1, 1, 0.6, 0.6, 0, 0, 0, 0);

-- List 11, Z2 added control (41).
INSERT INTO tblListeChoixValeur VALUES
  (1101, 11, 'Gradation continue',   NULL, 1, 1, 1, 1.0, 1.0, 0, 0, 0, 0),
  (1102, 11, 'Gradation par paliers', NULL, 2, 1, 1, 0.7, 0.7, 0, 0, 0, 0),
  (1103, 11, 'Marche-arrêt',          NULL, 3, 1, 1, 0.5, 0.5, 0, 0, 0, 0);

-- List 12, Z5 variable-frequency drive on the compressor (400).
INSERT INTO tblListeChoixValeur VALUES
  (1201, 12, 'Oui', NULL, 1, 1, 1, 1.25, 1.25, 0, 0, 0, 0),
  (1202, 12, 'Non', NULL, 2, 1, 1, 1.00, 1.00, 0, 0, 0, 0);

-- List 13, Z7 part-load ratio of the chiller (230).
INSERT INTO tblListeChoixValeur VALUES
  (1301, 13, 'Moins de 0,50',    NULL, 1, 1, 1, 1.3, 1.3, 0, 0, 0, 0),
  (1302, 13, 'De 0,50 à 0,74',   NULL, 2, 1, 1, 1.1, 1.1, 0, 0, 0, 0),
  (1303, 13, '0,75 et plus',     NULL, 3, 1, 1, 1.0, 1.0, 0, 0, 0, 0);

-- List 14, Z8 temperature difference (520, 700).
INSERT INTO tblListeChoixValeur VALUES
  (1401, 14, 'Moins de 20 °C',  NULL, 1, 1, 1, 0.8, 0.8, 0, 0, 0, 0),
  (1402, 14, 'De 20 à 39 °C',   NULL, 2, 1, 1, 1.0, 1.0, 0, 0, 0, 0),
  (1403, 14, '40 °C et plus',   NULL, 3, 1, 1, 1.2, 1.2, 0, 0, 0, 0);

-- List 15, Z10 electricity supplier (702): only the maker's grid counts at
-- its peak, so another supplier's value is 0 (no peak savings).
INSERT INTO tblListeChoixValeur VALUES
  (1501, 15, 'Velor-Maudin',                       NULL, 1, 1, 1, 1.0, 1.0, 0, 0, 0, 0),
  (1502, 15, 'Un autre distributeur d’électricité', NULL, 2, 1, 1, 0.0, 0.0, 0, 0, 0, 0);

-- List 16, X14 minimum condensing temperature (501): the value is the
-- temperature itself, which the savings line takes as X.
INSERT INTO tblListeChoixValeur VALUES
  (1601, 16, '10 °C', NULL, 1, 1, 1, 10, 10, 0, 0, 0, 0),
  (1602, 16, '15 °C', NULL, 2, 1, 1, 15, 15, 0, 0, 0, 0),
  (1603, 16, '21 °C', NULL, 3, 1, 1, 21, 21, 0, 0, 0, 0);

-- List 17, X9 motor rating (300): the value is the power in kW, the key of
-- the motor curves.
INSERT INTO tblListeChoixValeur VALUES
  (1701, 17, '1 HP (0,75 kW)',   NULL, 1, 1, 1, 0.75, 0.75, 0, 0, 0, 0),
  (1702, 17, '5 HP (3,7 kW)',    NULL, 2, 1, 1, 3.7,  3.7,  0, 0, 0, 0),
  (1703, 17, '10 HP (7,5 kW)',   NULL, 3, 1, 1, 7.5,  7.5,  0, 0, 0, 0),
  (1704, 17, '25 HP (18,6 kW)',  NULL, 4, 1, 1, 18.6, 18.6, 0, 0, 0, 0),
  (1705, 17, '50 HP (37 kW)',    NULL, 5, 1, 1, 37,   37,   0, 0, 0, 0),
  (1706, 17, '100 HP (75 kW)',   NULL, 6, 1, 1, 75,   75,   0, 0, 0, 0),
  (1707, 17, '200 HP (150 kW)',  NULL, 7, 1, 1, 150,  150,  0, 0, 0, 0);

-- List 18, X16 cooling-tower fan power (231), in kW.
INSERT INTO tblListeChoixValeur VALUES
  (1801, 18, 'Moins de 10 HP',   NULL, 1, 1, 1, 5.6, 5.6, 0, 0, 0, 0),
  (1802, 18, 'De 10 à 24 HP',    NULL, 2, 1, 1, 13,  13,  0, 0, 0, 0),
  (1803, 18, 'De 25 à 49 HP',    NULL, 3, 1, 1, 28,  28,  0, 0, 0, 0),
  (1804, 18, '50 HP et plus',    NULL, 4, 1, 1, 45,  45,  0, 0, 0, 0);

-- List 19, number of ice sheets, shared by X23 (511) and Y2 (510). The value
-- is the number of sheets; the second value, the Y search factor, is the
-- number of sheets too, so that measure 510 looks its curve up by the
-- capacity per sheet.
INSERT INTO tblListeChoixValeur VALUES
  (1901, 19, '1 glace',  NULL, 1, 1, 1, 1, 1, 1, 1, 1, 1),
  (1902, 19, '2 glaces', NULL, 2, 1, 1, 2, 2, 1, 1, 2, 2),
  (1903, 19, '3 glaces', NULL, 3, 1, 1, 3, 3, 1, 1, 3, 3),
  (1904, 19, '4 glaces', NULL, 4, 1, 1, 4, 4, 1, 1, 4, 4);

-- List 20, X24 number of ski runs served by snow making (512).
INSERT INTO tblListeChoixValeur VALUES
  (2001, 20, '1 piste',             NULL, 1, 1, 1, 1,  1,  0, 0, 0, 0),
  (2002, 20, 'De 2 à 4 pistes',     NULL, 2, 1, 1, 3,  3,  0, 0, 0, 0),
  (2003, 20, 'De 5 à 9 pistes',     NULL, 3, 1, 1, 7,  7,  0, 0, 0, 0),
  (2004, 20, '10 pistes et plus',   NULL, 4, 1, 1, 12, 12, 0, 0, 0, 0);

-- List 21, X26 photosynthetic photon flux (263, 268): power saved per
-- fixture in kW, less for a new greenhouse.
INSERT INTO tblListeChoixValeur VALUES
  (2101, 21, 'Moins de 500 µmol/s',        500,     1, 1, 1, 0.15, 0.10, 0, 0, 0, 0),
  (2102, 21, 'De 500 à 999 µmol/s',        1000,    2, 1, 1, 0.30, 0.20, 0, 0, 0, 0),
  (2103, 21, '1 000 µmol/s et plus',       1000000, 3, 1, 1, 0.45, 0.30, 0, 0, 0, 0);

-- List 22, X33 contract billed by power (702).
INSERT INTO tblListeChoixValeur VALUES
  (2201, 22, 'Oui', NULL, 1, 1, 1, 1.0, 1.0, 0, 0, 0, 0),
  (2202, 22, 'Non', NULL, 2, 1, 1, 0.5, 0.5, 0, 0, 0, 0);

-- List 23, Y3 tariff or tariff option (701). 2304 has a search factor of 0:
-- the curve key becomes 0 (the lowest range) and the intercept drops out.
INSERT INTO tblListeChoixValeur VALUES
  (2301, 23, 'Tarif M',                            NULL, 1, 1, 1, 1.0, 1.0, 0, 0, 0, 0),
  (2302, 23, 'Tarif G9',                           NULL, 2, 1, 1, 0.8, 0.8, 0, 0, 0, 0),
  (2303, 23, 'Tarif L ou LG',                      NULL, 3, 1, 1, 1.2, 1.2, 0, 0, 0, 0),
  (2304, 23, 'Option d’électricité additionnelle', NULL, 4, 1, 1, 1.0, 1.0, 1, 1, 0, 0);

-- List 24, K1 hood options (222). 2401's dollar factor is 0: the
-- calculation skips a zero factor (the support is not multiplied by 0).
INSERT INTO tblListeChoixValeur VALUES
  (2401, 24, 'Sans option',                                NULL, 1, 1, 1, 1.0, 1.0, 1, 1, 0,    0),
  (2402, 24, 'Avec détection optique de fumée',            NULL, 2, 1, 1, 1.2, 1.2, 1, 1, 1.25, 1.25),
  (2403, 24, 'Avec détection de température et de fumée',  NULL, 3, 1, 1, 1.3, 1.3, 1, 1, 1.5,  1.5);

-- List 25, K2 accumulator type (700).
INSERT INTO tblListeChoixValeur VALUES
  (2501, 25, 'Accumulateur à briques réfractaires', NULL, 1, 1, 1, 1.0, 1.0, 0, 0, 0,   0),
  (2502, 25, 'Accumulateur à eau chaude',           NULL, 2, 1, 1, 0.9, 0.9, 1, 1, 0.8, 0.8);

-- List 26, K3 heat-injection equipment (211).
INSERT INTO tblListeChoixValeur VALUES
  (2601, 26, 'Plancher radiant',          NULL, 1, 1, 1, 1.1, 1.1, 0, 0, 0, 0),
  (2602, 26, 'Ventilo-convecteurs',       NULL, 2, 1, 1, 1.0, 1.0, 0, 0, 0, 0),
  (2603, 26, 'Radiateurs à eau chaude',   NULL, 3, 1, 1, 0.9, 0.9, 0, 0, 0, 0);

-- List 27, K4 type of well (210).
INSERT INTO tblListeChoixValeur VALUES
  (2701, 27, 'Puits verticaux en boucle fermée',        NULL, 1, 1, 1, 1.0, 1.0, 0, 0, 0, 0),
  (2702, 27, 'Boucle horizontale',                      NULL, 2, 1, 1, 0.9, 0.9, 0, 0, 0, 0),
  (2703, 27, 'Puits à eau souterraine (boucle ouverte)', NULL, 3, 1, 1, 1.1, 1.1, 0, 0, 0, 0);

-- List 28, K7 solar collector type (213); evacuated tubes are offered for
-- new buildings only.
INSERT INTO tblListeChoixValeur VALUES
  (2801, 28, 'Capteurs sans vitrage',       NULL, 1, 1, 1, 0.8, 0.8, 0, 0, 0, 0),
  (2802, 28, 'Capteurs vitrés',             NULL, 2, 1, 1, 1.0, 1.0, 0, 0, 0, 0),
  (2803, 28, 'Capteurs à tubes sous vide',  NULL, 3, 0, 1, 0,   1.2, 0, 0, 0, 0);

-- List 29, K8 heat-recovery type (220).
INSERT INTO tblListeChoixValeur VALUES
  (2901, 29, 'Roue thermique',       NULL, 1, 1, 1, 1.0, 1.0, 0, 0, 0, 0),
  (2902, 29, 'Échangeur à plaques',  NULL, 2, 1, 1, 0.8, 0.8, 0, 0, 0, 0),
  (2903, 29, 'Boucle de glycol',     NULL, 3, 1, 1, 0.6, 0.6, 0, 0, 0, 0);

-- -----------------------------------------------------------------------------
-- Conditions that catalogue measures require or activate. A measure with a
-- required condition is "en attente" until a valid measure of the same
-- building activates every condition it requires.
--   1 activated by every LED luminaire (25, 29, 30, 34, 309 to 312),
--     required by the occupancy sensor 40;
--   2 activated by the leak survey 401, required by 400 and 403;
--   3 activated by the efficient compressor 400 (which itself requires 2),
--     required by 403, which thus requires two conditions.
-- -----------------------------------------------------------------------------
CREATE TABLE tblCondition (
  id_Condition          INTEGER PRIMARY KEY NOT NULL,
  Condition_Description NVARCHAR(200) NOT NULL
);
INSERT INTO tblCondition VALUES
  (1, 'Éclairage DEL installé dans les zones contrôlées'),
  (2, 'Détection et colmatage des fuites d’air comprimé réalisés'),
  (3, 'Compresseur d’air à haut rendement installé');

-- -----------------------------------------------------------------------------
-- Measure catalogue.
-- Each row names only the columns it sets; the others take their default
-- (inactive input, code 0, no list, bounds 0, flags false, not a duplicate).
-- Input codes (X 0 to 36 and 100; Y, S, P 0 to 3; Z 0 to 13; K 0 to 8;
-- N 0 to 1) decide the control of the wizard; every code is used by at least
-- one measure (see the comment of each row). Choice inputs take their list;
-- number inputs take their bounds. A-flags: A1 lighting product code, A4
-- "to be submitted to the custom offer" (always offered, never completed),
-- A6 horticultural product code, A7 note, A8/A9 manufacturer and model, A10
-- AHRI number, A11 maker's invoice number, A12 ENERGY STAR identifier.
-- -----------------------------------------------------------------------------
CREATE TABLE tblMesure (
  id_Mesure              INTEGER PRIMARY KEY NOT NULL,
  Mesure_Nom             NVARCHAR(250) NOT NULL,
  Mesure_Ordre           INTEGER NOT NULL DEFAULT 0,
  Mesure_FamilleMesureID INTEGER NOT NULL DEFAULT 0,
  Mesure_CalculMesureID  INTEGER NOT NULL DEFAULT 0,
  Mesure_NoHelpTopic     INTEGER NOT NULL DEFAULT 0,
  Mesure_XActif BIT NOT NULL DEFAULT 0, Mesure_XTypeSaisiCODE INTEGER NOT NULL DEFAULT 0, Mesure_XListeChoixID INTEGER NOT NULL DEFAULT 0, Mesure_XValeurMin FLOAT NOT NULL DEFAULT 0, Mesure_XValeurMax FLOAT NOT NULL DEFAULT 0,
  Mesure_YActif BIT NOT NULL DEFAULT 0, Mesure_YTypeSaisiCODE INTEGER NOT NULL DEFAULT 0, Mesure_YListeChoixID INTEGER NOT NULL DEFAULT 0, Mesure_YValeurMin FLOAT NOT NULL DEFAULT 0, Mesure_YValeurMax FLOAT NOT NULL DEFAULT 0,
  Mesure_ZActif BIT NOT NULL DEFAULT 0, Mesure_ZTypeSaisiCODE INTEGER NOT NULL DEFAULT 0, Mesure_ZListeChoixID INTEGER NOT NULL DEFAULT 0, Mesure_ZValeurMin FLOAT NOT NULL DEFAULT 0, Mesure_ZValeurMax FLOAT NOT NULL DEFAULT 0,
  Mesure_SActif BIT NOT NULL DEFAULT 0, Mesure_STypeSaisiCODE INTEGER NOT NULL DEFAULT 0, Mesure_SListeChoixID INTEGER NOT NULL DEFAULT 0, Mesure_SValeurMin FLOAT NOT NULL DEFAULT 0, Mesure_SValeurMax FLOAT NOT NULL DEFAULT 0,
  Mesure_KActif BIT NOT NULL DEFAULT 0, Mesure_KTypeSaisiCODE INTEGER NOT NULL DEFAULT 0, Mesure_KListeChoixID INTEGER NOT NULL DEFAULT 0, Mesure_KValeurMin FLOAT NOT NULL DEFAULT 0, Mesure_KValeurMax FLOAT NOT NULL DEFAULT 0,
  Mesure_NActif BIT NOT NULL DEFAULT 0, Mesure_NTypeSaisiCODE INTEGER NOT NULL DEFAULT 0, Mesure_NListeChoixID INTEGER NOT NULL DEFAULT 0, Mesure_NValeurMin FLOAT NOT NULL DEFAULT 0, Mesure_NValeurMax FLOAT NOT NULL DEFAULT 0,
  Mesure_PActif BIT NOT NULL DEFAULT 0, Mesure_PTypeSaisiCODE INTEGER NOT NULL DEFAULT 0, Mesure_PListeChoixID INTEGER NOT NULL DEFAULT 0, Mesure_PValeurMin FLOAT NOT NULL DEFAULT 0, Mesure_PValeurMax FLOAT NOT NULL DEFAULT 0,
  Mesure_A1Actif  BIT NOT NULL DEFAULT 0, Mesure_A2Actif  BIT NOT NULL DEFAULT 0, Mesure_A3Actif  BIT NOT NULL DEFAULT 0,
  Mesure_A4Actif  BIT NOT NULL DEFAULT 0, Mesure_A5Actif  BIT NOT NULL DEFAULT 0, Mesure_A6Actif  BIT NOT NULL DEFAULT 0,
  Mesure_A7Actif  BIT NOT NULL DEFAULT 0, Mesure_A8Actif  BIT NOT NULL DEFAULT 0, Mesure_A9Actif  BIT NOT NULL DEFAULT 0,
  Mesure_A10Actif BIT NOT NULL DEFAULT 0, Mesure_A11Actif BIT NOT NULL DEFAULT 0, Mesure_A12Actif BIT NOT NULL DEFAULT 0,
  Mesure_IncitatifExclusAgricole BIT NOT NULL DEFAULT 0,
  Mesure_DoublonInterdit         BIT NOT NULL DEFAULT 0
);

-- Family 10, DLC-listed LED luminaires (lighting lookup). The lookup picks
-- 25/29 (outdoor), 30/34 (indoor) for a non-agricultural building and
-- 310/312 (outdoor), 309/311 (indoor) for an agricultural one; the second of
-- each pair is the "Premium" classification. Their curves are written per
-- market, so each building is offered only its own four. Outdoor luminaires
-- take a flux class (X25, list 1), indoor ones the flux itself (X6, lumens);
-- Y1 is the number of luminaires. 25 and 29 share order 1 (the shorter name
-- first). Every one activates condition 1. Help topics, here as for every
-- family and measure, are numbers of their own, never a help context of the
-- windows (help_contexts.tsv).
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XListeChoixID, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_YActif, Mesure_YTypeSaisiCODE, Mesure_YValeurMin, Mesure_YValeurMax, Mesure_A1Actif) VALUES
  (25,  'Luminaire DEL extérieur homologué DLC',                    1, 10, 11301, 1, 25, 1, 0,   0,      1, 1, 1, 5000, 1),  -- X25, Y1
  (29,  'Luminaire DEL extérieur homologué DLC Premium',            1, 10, 11309, 1, 25, 1, 0,   0,      1, 1, 1, 5000, 1),
  (30,  'Luminaire DEL intérieur homologué DLC',                    2, 10, 11303, 1, 6,  0, 500, 150000, 1, 1, 1, 5000, 1),  -- X6
  (34,  'Luminaire DEL intérieur homologué DLC Premium',            3, 10, 11312, 1, 6,  0, 500, 150000, 1, 1, 1, 5000, 1),
  (309, 'Luminaire DEL intérieur agricole homologué DLC',           4, 10, 11313, 1, 6,  0, 500, 150000, 1, 1, 1, 5000, 1),
  (310, 'Luminaire DEL extérieur agricole homologué DLC',           5, 10, 11306, 1, 25, 1, 0,   0,      1, 1, 1, 5000, 1),
  (311, 'Luminaire DEL intérieur agricole homologué DLC Premium',   6, 10, 11307, 1, 6,  0, 500, 150000, 1, 1, 1, 5000, 1),
  (312, 'Luminaire DEL extérieur agricole homologué DLC Premium',   7, 10, 11308, 1, 25, 1, 0,   0,      1, 1, 1, 5000, 1);

-- Families 110 and 111, lighting controls.
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax, Mesure_A7Actif) VALUES
  (40, 'Détecteur de présence', 1, 110, 11310, 1, 34, 1, 2000, 1);                  -- X34, A7; requires condition 1
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_ZActif, Mesure_ZTypeSaisiCODE, Mesure_ZListeChoixID) VALUES
  (41, 'Gradation en fonction de la lumière naturelle', 1, 111, 11311, 1, 12, 10, 50000, 1, 2, 11);  -- X12, Z2

-- Family 20, ENERGY STAR heat pumps (heat-pump lookup: 315 for a
-- cold-climate model, 314 otherwise). The lookup fills X30 (heating
-- capacity, btu/h) and the identifier (A12); P1 is the back-up heating.
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_PActif, Mesure_PTypeSaisiCODE, Mesure_PListeChoixID, Mesure_A12Actif) VALUES
  (314, 'Thermopompe à air homologuée ENERGY STAR',                   1, 20, 11314, 1, 30, 6000, 120000, 1, 1, 5, 1),  -- X30, P1, A12
  (315, 'Thermopompe à air pour climat froid homologuée ENERGY STAR', 2, 20, 11315, 1, 30, 6000, 120000, 1, 1, 5, 1);

-- Family 21, heating and hot water.
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_ZActif, Mesure_ZTypeSaisiCODE, Mesure_ZListeChoixID,
    Mesure_KActif, Mesure_KTypeSaisiCODE, Mesure_KListeChoixID, Mesure_A10Actif) VALUES
  (210, 'Système géothermique', 1, 21, 11320, 1, 31, 5, 2000, 1, 13, 5, 1, 4, 27, 1);  -- X31, Z13, K4, A10
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_KActif, Mesure_KTypeSaisiCODE, Mesure_KListeChoixID) VALUES
  (211, 'Thermopompe eau-eau pour l’injection de chaleur', 2, 21, 11321, 1, 2,  5,  5000, 1, 3, 26),  -- X2, K3
  (213, 'Chauffage solaire de piscine',                    3, 21, 11323, 1, 13, 20, 5000, 1, 7, 28);  -- X13, K7
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_SActif, Mesure_STypeSaisiCODE, Mesure_SListeChoixID) VALUES
  (214, 'Chauffe-eau à thermopompe', 4, 21, 11324, 1, 21, 100, 2000, 1, 3, 7);       -- X21, S3 (multi-source only)
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_ZActif, Mesure_ZTypeSaisiCODE, Mesure_ZListeChoixID) VALUES
  (215, 'Récupération de chaleur sur les eaux grises', 5, 21, 11325, 1, 35, 1, 500, 1, 4, 7);  -- X35, Z4

-- Family 22, ventilation.
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_SActif, Mesure_STypeSaisiCODE, Mesure_SListeChoixID,
    Mesure_KActif, Mesure_KTypeSaisiCODE, Mesure_KListeChoixID) VALUES
  (220, 'Récupérateur de chaleur sur l’air évacué', 1, 22, 11330, 1, 4, 100, 50000, 1, 1, 8, 1, 8, 29);  -- X4, S1, K8
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_PActif, Mesure_PTypeSaisiCODE, Mesure_PListeChoixID) VALUES
  (221, 'Ventilation sur demande des stationnements intérieurs', 2, 22, 11331, 1, 5, 100, 100000, 1, 3, 3);  -- X5, P3
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_KActif, Mesure_KTypeSaisiCODE, Mesure_KListeChoixID) VALUES
  (222, 'Hotte de cuisine à débit variable', 3, 22, 11332, 1, 8, 1, 30, 1, 1, 24);  -- X8, K1

-- Family 23, air conditioning and chillers.
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_ZActif, Mesure_ZTypeSaisiCODE, Mesure_ZListeChoixID) VALUES
  (230, 'Refroidisseur à haut rendement', 1, 23, 11340, 1, 1, 20, 3000, 1, 7, 13);   -- X1, Z7
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XListeChoixID) VALUES
  (231, 'Ventilateur de tour de refroidissement à fréquence variable', 2, 23, 11341, 1, 16, 18);  -- X16
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_YActif, Mesure_YTypeSaisiCODE, Mesure_YValeurMin, Mesure_YValeurMax) VALUES
  (232, 'Système à débit de réfrigérant variable (DRV)', 3, 23, 11342, 1, 3, 3, 8, 1, 1, 1, 50);  -- X3, Y1

-- Family 24, controls and optimisation. 240 is the threshold measure (see
-- its curve). 241 may be held once per building (DoublonInterdit). 242 has
-- no X value (code 100) and is offered only through the fixed-support table.
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax) VALUES
  (240, 'Thermostat électronique communicant', 1, 24, 11350, 1, 7, 1, 500);         -- X7
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_ZActif, Mesure_ZTypeSaisiCODE, Mesure_ZListeChoixID, Mesure_DoublonInterdit) VALUES
  (241, 'Optimisation énergétique du bâtiment', 2, 24, 11351, 1, 17, 500, 500000, 1, 3, 2, 1);  -- X17, Z3, no duplicate
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_ZActif, Mesure_ZTypeSaisiCODE, Mesure_ZListeChoixID) VALUES
  (242, 'Mesurage en continu de la consommation', 3, 24, 11352, 1, 100, 1, 1, 10);  -- X100, Z1

-- Families 30 and 31, motors and drives.
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XListeChoixID,
    Mesure_YActif, Mesure_YTypeSaisiCODE, Mesure_YValeurMin, Mesure_YValeurMax,
    Mesure_KActif, Mesure_KTypeSaisiCODE, Mesure_KListeChoixID) VALUES
  (300, 'Moteur à haut rendement (Premium)', 1, 30, 11360, 1, 9, 17, 1, 1, 1, 100, 1, 6, 3);  -- X9, Y1, K6
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_YActif, Mesure_YTypeSaisiCODE, Mesure_YValeurMin, Mesure_YValeurMax) VALUES
  (301, 'Moteur à commutation électronique (ECM)', 2, 30, 11361, 1, 11, 10, 2000, 1, 1, 1, 500);  -- X11, Y1
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_ZActif, Mesure_ZTypeSaisiCODE, Mesure_ZListeChoixID) VALUES
  (320, 'Entraînement à fréquence variable (EFV) sur pompe ou ventilateur', 1, 31, 11370, 1, 10, 0.5, 1000, 1, 11, 3);  -- X10, Z11

-- Family 4, compressed air (a top-level family holding measures itself).
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_ZActif, Mesure_ZTypeSaisiCODE, Mesure_ZListeChoixID,
    Mesure_PActif, Mesure_PTypeSaisiCODE, Mesure_PListeChoixID) VALUES
  (400, 'Compresseur d’air à haut rendement', 1, 4, 11380, 1, 28, 10, 5000, 1, 5, 12, 1, 2, 4);  -- X28, Z5, P2; requires 2, activates 3
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax) VALUES
  (401, 'Détection et colmatage des fuites d’air comprimé', 2, 4, 11381, 1, 28, 10, 5000);  -- X28; activates 2
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_ZActif, Mesure_ZTypeSaisiCODE, Mesure_ZListeChoixID,
    Mesure_SActif, Mesure_STypeSaisiCODE, Mesure_SListeChoixID) VALUES
  (403, 'Récupération de chaleur sur compresseur d’air', 3, 4, 11383, 1, 15, 5, 1000, 1, 12, 4, 1, 2, 9);  -- X15, Z12, S2; requires 2 and 3

-- Families 50 to 52, refrigeration.
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_ZActif, Mesure_ZTypeSaisiCODE, Mesure_ZListeChoixID,
    Mesure_NActif, Mesure_NTypeSaisiCODE, Mesure_NListeChoixID) VALUES
  (500, 'Système de réfrigération à haut rendement (supermarché)', 1, 50, 11400, 1, 18, 5, 500, 1, 9, 6, 1, 1, 4);  -- X18, Z9, N1
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XListeChoixID,
    Mesure_ZActif, Mesure_ZTypeSaisiCODE, Mesure_ZValeurMin, Mesure_ZValeurMax) VALUES
  (501, 'Condensation flottante', 2, 50, 11401, 1, 14, 16, 1, 6, 1, 500);           -- X14, Z6
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_YActif, Mesure_YTypeSaisiCODE, Mesure_YValeurMin, Mesure_YValeurMax) VALUES
  (502, 'Réfrigérateur ou congélateur commercial homologué ENERGY STAR', 3, 50, 11402, 1, 27, 100, 3000, 1, 1, 1, 100);  -- X27, Y1
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_YActif, Mesure_YTypeSaisiCODE, Mesure_YListeChoixID) VALUES
  (510, 'Système de réfrigération efficace pour aréna', 1, 51, 11410, 1, 22, 10, 500, 1, 2, 19);  -- X22, Y2
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XListeChoixID) VALUES
  (511, 'Régulation de la température de la saumure', 2, 51, 11411, 1, 23, 19),    -- X23
  (512, 'Canon à neige efficace',                      3, 51, 11412, 1, 24, 20);   -- X24
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_ZActif, Mesure_ZTypeSaisiCODE, Mesure_ZListeChoixID) VALUES
  (520, 'Système de réfrigération industrielle à haut rendement', 1, 52, 11420, 1, 19, 0.5, 1.15, 1, 8, 14);  -- X19, Z8
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_KActif, Mesure_KTypeSaisiCODE, Mesure_KListeChoixID) VALUES
  (521, 'Récupération de chaleur sur système de réfrigération', 2, 52, 11421, 1, 36, 5, 2000, 1, 5, 6);  -- X36, K5

-- Families 60 to 62, agricultural and horticultural measures. 263 and 268 are
-- the horticultural measures (A6, horticultural product code). 610 is left
-- out of the incentive remuneration. 620 is a duplicate entry of 320 under
-- the agricultural tree: the wizard works with 320 and its curves.
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XListeChoixID,
    Mesure_YActif, Mesure_YTypeSaisiCODE, Mesure_YValeurMin, Mesure_YValeurMax, Mesure_A6Actif) VALUES
  (263, 'Éclairage horticole DEL homologué DLC (serre)',               1, 60, 11263, 1, 26, 21, 1, 1, 1, 5000, 1),  -- X26, Y1, A6
  (268, 'Éclairage horticole DEL homologué DLC (culture intérieure)',  2, 60, 11268, 1, 26, 21, 1, 1, 1, 5000, 1);
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_YActif, Mesure_YTypeSaisiCODE, Mesure_YValeurMin, Mesure_YValeurMax,
    Mesure_A8Actif, Mesure_A9Actif, Mesure_IncitatifExclusAgricole) VALUES
  (610, 'Ventilateur à haut rendement pour bâtiment d’élevage', 1, 61, 11430, 1, 29, 12, 72, 1, 1, 1, 200, 1, 1, 1);  -- X29, Y1, A8, A9, excluded
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_CalculMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_ZActif, Mesure_ZTypeSaisiCODE, Mesure_ZListeChoixID) VALUES
  (620, 'Entraînement à fréquence variable (EFV) sur pompe d’irrigation', 1, 62, 320, 11370, 1, 10, 0.5, 1000, 1, 11, 3);

-- Family 7, thermal storage and peak management. 701 may be held once per
-- building; both are offered only to power-billed tariffs (see their curves).
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_ZActif, Mesure_ZTypeSaisiCODE, Mesure_ZListeChoixID,
    Mesure_KActif, Mesure_KTypeSaisiCODE, Mesure_KListeChoixID) VALUES
  (700, 'Accumulateur thermique', 1, 7, 11440, 1, 20, 10, 5000, 1, 8, 14, 1, 2, 25);  -- X20, Z8, K2
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax,
    Mesure_YActif, Mesure_YTypeSaisiCODE, Mesure_YListeChoixID,
    Mesure_A11Actif, Mesure_DoublonInterdit) VALUES
  (701, 'Gestion de la puissance appelée', 2, 7, 11441, 1, 32, 50, 50000, 1, 3, 23, 1, 1);  -- X32, Y3, A11, no duplicate
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XListeChoixID,
    Mesure_YActif, Mesure_YTypeSaisiCODE, Mesure_YValeurMin, Mesure_YValeurMax,
    Mesure_ZActif, Mesure_ZTypeSaisiCODE, Mesure_ZListeChoixID) VALUES
  (702, 'Effacement de puissance en période de pointe', 3, 7, 11442, 1, 33, 22, 1, 1, 10, 20000, 1, 10, 15);  -- X33, Y1 (kW), Z10

-- Family 8, industrial processes. 800 carries A4: always offered, without
-- any curve, and never completed in the wizard (custom offer). 801 has no
-- curve yet and no A4: it is loaded but offered to no building.
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_A4Actif) VALUES
  (800, 'Projet d’efficacité énergétique sur mesure (procédé industriel)', 1, 8, 11450, 1, 100, 1);
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax) VALUES
  (801, 'Presse à injection entièrement électrique', 2, 8, 11451, 1, 10, 5, 2000);

-- Retired entries: a family id of 0 or below keeps the row out of the
-- catalogue (curves of 900 remain below and are never reached).
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_NoHelpTopic,
    Mesure_XActif, Mesure_XTypeSaisiCODE, Mesure_XValeurMin, Mesure_XValeurMax) VALUES
  (900, 'Remplacement de tubes T12 par des tubes T8 (retirée)',  9,  0, 0, 1, 7, 1, 5000),
  (901, 'Ballast électronique (retirée)',                        9, -1, 0, 1, 7, 1, 5000);

-- Conditions of each measure.
CREATE TABLE tblConditionRequise (
  id_ConditionRequise          INTEGER PRIMARY KEY NOT NULL,
  ConditionRequise_ConditionID INTEGER NOT NULL,
  ConditionRequise_MesureID    INTEGER NOT NULL
);
CREATE INDEX idxConditionRequise_MesureID ON tblConditionRequise (ConditionRequise_MesureID);
INSERT INTO tblConditionRequise VALUES
  -- id condition measure
  (1, 1, 40),
  (2, 2, 400),
  (3, 2, 403),
  (4, 3, 403);

CREATE TABLE tblConditionActivee (
  id_ConditionActivee          INTEGER PRIMARY KEY NOT NULL,
  ConditionActivee_MesureID    INTEGER NOT NULL,
  ConditionActivee_ConditionID INTEGER NOT NULL
);
CREATE INDEX idxConditionActivee_MesureID ON tblConditionActivee (ConditionActivee_MesureID);
INSERT INTO tblConditionActivee VALUES
  -- id measure condition
  (1,  25,  1),
  (2,  29,  1),
  (3,  30,  1),
  (4,  34,  1),
  (5,  309, 1),
  (6,  310, 1),
  (7,  311, 1),
  (8,  312, 1),
  (9,  401, 2),
  (10, 400, 3);

-- -----------------------------------------------------------------------------
-- Measure filters of the wizard: 1 "Nouvelles mesures depuis ARN 5.0",
-- 2 "Mesures agricoles" (ticked first for an agricultural building),
-- 3 "Mesures – Petites entreprises" (ticked first for tariff 11).
-- Ticked together, filters keep the measures listed in each:
--   1 and 2: 311, 312, 620;  1 and 3: 34, 315;  2 and 3: 214, 240.
-- 240 is listed twice in filter 3 (a repeated row is harmless).
-- -----------------------------------------------------------------------------
CREATE TABLE tblFiltreMesure (
  FiltreMesure_FiltreID INTEGER NOT NULL,
  FiltreMesure_MesureID INTEGER NOT NULL
);
INSERT INTO tblFiltreMesure VALUES
  (1, 29), (1, 34), (1, 311), (1, 312), (1, 315), (1, 301), (1, 701), (1, 702), (1, 620),
  (2, 309), (2, 310), (2, 311), (2, 312), (2, 263), (2, 268), (2, 610), (2, 620), (2, 240), (2, 214),
  (3, 240), (3, 25), (3, 30), (3, 34), (3, 40), (3, 222), (3, 300), (3, 314), (3, 315), (3, 502), (3, 214),
  (3, 240);

-- =============================================================================
-- Calculation curves.
-- Column order of every energy row (tblMesureCourbe):
--   id, measure, nature, market, tariff, source, limit,
--   electric M, electric B, admissible M, admissible B,
--   level, bonus level, fixed, bonus fixed, percentage,
--   unit, bonus unit, unit × X, unit × Y
-- Power and peak-power rows (tblMesureCourbePuissance, ...GDP) have one line
-- (M, B) in place of the two.
-- The fixed and unit supports are multiplied by the percentage / 100.
-- =============================================================================
CREATE TABLE tblMesureCourbe (
  id_MesureCourbe                           INTEGER PRIMARY KEY NOT NULL,
  MesureCourbe_MesureID                     INTEGER NOT NULL,
  MesureCourbe_NatureID                     INTEGER NULL,
  MesureCourbe_MarcheID                     INTEGER NULL,
  MesureCourbe_TarifID                      INTEGER NULL,
  MesureCourbe_SourceEnergieID              INTEGER NULL,
  MesureCourbe_ValeurLimite                 FLOAT NOT NULL,
  MesureCourbe_EcoElec_ValeurM              FLOAT NOT NULL DEFAULT 0,
  MesureCourbe_EcoElec_ValeurB              FLOAT NOT NULL DEFAULT 0,
  MesureCourbe_EcoAdm_ValeurM               FLOAT NOT NULL DEFAULT 0,
  MesureCourbe_EcoAdm_ValeurB               FLOAT NOT NULL DEFAULT 0,
  MesureCourbe_NiveauAppui                  FLOAT NOT NULL DEFAULT 0,
  MesureCourbe_NiveauAppuiBonifie           FLOAT NOT NULL DEFAULT 0,
  MesureCourbe_AppuiFixe                    FLOAT NOT NULL DEFAULT 0,
  MesureCourbe_AppuiFixeBonifie             FLOAT NOT NULL DEFAULT 0,
  MesureCourbe_AppuiFixeUnitairePourcentage INTEGER NOT NULL DEFAULT 100,
  MesureCourbe_AppuiUnitaire                FLOAT NOT NULL DEFAULT 0,
  MesureCourbe_AppuiUnitaireBonifie         FLOAT NOT NULL DEFAULT 0,
  MesureCourbe_AppuiUnitaireMultipleX       BIT NOT NULL DEFAULT 0,
  MesureCourbe_AppuiUnitaireMultipleY       BIT NOT NULL DEFAULT 0
);
CREATE INDEX idxMesureCourbe_MesureLimite ON tblMesureCourbe (MesureCourbe_MesureID, MesureCourbe_ValeurLimite);

CREATE TABLE tblMesureCourbePuissance (
  id_MesureCourbePuissance                           INTEGER PRIMARY KEY NOT NULL,
  MesureCourbePuissance_MesureID                     INTEGER NOT NULL,
  MesureCourbePuissance_NatureID                     INTEGER NULL,
  MesureCourbePuissance_MarcheID                     INTEGER NULL,
  MesureCourbePuissance_TarifID                      INTEGER NULL,
  MesureCourbePuissance_SourceEnergieID              INTEGER NULL,
  MesureCourbePuissance_ValeurLimite                 FLOAT NOT NULL,
  MesureCourbePuissance_Eco_ValeurM                  FLOAT NOT NULL DEFAULT 0,
  MesureCourbePuissance_Eco_ValeurB                  FLOAT NOT NULL DEFAULT 0,
  MesureCourbePuissance_NiveauAppui                  FLOAT NOT NULL DEFAULT 0,
  MesureCourbePuissance_NiveauAppuiBonifie           FLOAT NOT NULL DEFAULT 0,
  MesureCourbePuissance_AppuiFixe                    FLOAT NOT NULL DEFAULT 0,
  MesureCourbePuissance_AppuiFixeBonifie             FLOAT NOT NULL DEFAULT 0,
  MesureCourbePuissance_AppuiFixeUnitairePourcentage INTEGER NOT NULL DEFAULT 100,
  MesureCourbePuissance_AppuiUnitaire                FLOAT NOT NULL DEFAULT 0,
  MesureCourbePuissance_AppuiUnitaireBonifie         FLOAT NOT NULL DEFAULT 0,
  MesureCourbePuissance_AppuiUnitaireMultipleX       BIT NOT NULL DEFAULT 0,
  MesureCourbePuissance_AppuiUnitaireMultipleY       BIT NOT NULL DEFAULT 0
);
CREATE INDEX idxMesureCourbePuissance_MesureLimite ON tblMesureCourbePuissance (MesureCourbePuissance_MesureID, MesureCourbePuissance_ValeurLimite);

CREATE TABLE tblMesureCourbePuissanceGDP (
  id_MesureCourbePuissanceGDP                           INTEGER PRIMARY KEY NOT NULL,
  MesureCourbePuissanceGDP_MesureID                     INTEGER NOT NULL,
  MesureCourbePuissanceGDP_NatureID                     INTEGER NULL,
  MesureCourbePuissanceGDP_MarcheID                     INTEGER NULL,
  MesureCourbePuissanceGDP_TarifID                      INTEGER NULL,
  MesureCourbePuissanceGDP_SourceEnergieID              INTEGER NULL,
  MesureCourbePuissanceGDP_ValeurLimite                 FLOAT NOT NULL,
  MesureCourbePuissanceGDP_Eco_ValeurM                  FLOAT NOT NULL DEFAULT 0,
  MesureCourbePuissanceGDP_Eco_ValeurB                  FLOAT NOT NULL DEFAULT 0,
  MesureCourbePuissanceGDP_NiveauAppui                  FLOAT NOT NULL DEFAULT 0,
  MesureCourbePuissanceGDP_NiveauAppuiBonifie           FLOAT NOT NULL DEFAULT 0,
  MesureCourbePuissanceGDP_AppuiFixe                    FLOAT NOT NULL DEFAULT 0,
  MesureCourbePuissanceGDP_AppuiFixeBonifie             FLOAT NOT NULL DEFAULT 0,
  MesureCourbePuissanceGDP_AppuiFixeUnitairePourcentage INTEGER NOT NULL DEFAULT 100,
  MesureCourbePuissanceGDP_AppuiUnitaire                FLOAT NOT NULL DEFAULT 0,
  MesureCourbePuissanceGDP_AppuiUnitaireBonifie         FLOAT NOT NULL DEFAULT 0,
  MesureCourbePuissanceGDP_AppuiUnitaireMultipleX       BIT NOT NULL DEFAULT 0,
  MesureCourbePuissanceGDP_AppuiUnitaireMultipleY       BIT NOT NULL DEFAULT 0
);
CREATE INDEX idxMesureCourbePuissanceGDP_MesureLimite ON tblMesureCourbePuissanceGDP (MesureCourbePuissanceGDP_MesureID, MesureCourbePuissanceGDP_ValeurLimite);

-- The fixed-support table is only tested for existence by the catalogue: its
-- five selection columns are all the program reads.
CREATE TABLE tblMesureCourbeAppuiFixe (
  id_MesureCourbeAppuiFixe              INTEGER PRIMARY KEY NOT NULL,
  MesureCourbeAppuiFixe_MesureID        INTEGER NOT NULL,
  MesureCourbeAppuiFixe_NatureID        INTEGER NULL,
  MesureCourbeAppuiFixe_MarcheID        INTEGER NULL,
  MesureCourbeAppuiFixe_TarifID         INTEGER NULL,
  MesureCourbeAppuiFixe_SourceEnergieID INTEGER NULL
);
CREATE INDEX idxMesureCourbeAppuiFixe_MesureID ON tblMesureCourbeAppuiFixe (MesureCourbeAppuiFixe_MesureID);

-- -----------------------------------------------------------------------------
-- Lighting, non-agricultural (25, 29, 30, 34): one row per market 1, 2 and 3,
-- so that agricultural buildings (market 4) are offered 309 to 312 instead.
-- Indoor (30, 34): X = lumens per luminaire, the key; kWh per lumen by range
-- (up to 5000 lm, up to 15000 lm, above) for 30; industrial buildings burn
-- longer hours. Outdoor (25, 29): X = kW saved per luminaire (list 1), 4300 h.
--  B1, 30, X 4000 lm, Y 20: key 4000 → row 1 (limit 5000): 4000·0.0175·20 =
--     1400 kWh electric and admissible; bonus level 0.0625 → 87.50 $;
--     power row 1: trunc(4000·0.000005·20 = 0.4) = 0 kW → 0 $. Total 87.50 $.
--  B1, 30, X 5000 lm: the key equals the limit, row 1 still applies;
--     X 5001 lm → row 2 (limit 15000).
--  B5 (institutional, not bonus), 30, X 4000, Y 20 → row 7: 1400 kWh, 0.05 →
--     70.00 $.
--  B1, 25, X 0.6 kW (list value 105), Y 10: 0.6·4300·10 = 25800 kWh → bonus
--     0.0625 → 1612.50 $; power: trunc(0.6·1·10) = 6 kW · 50 $ → 300.00 $;
--     total 1912.50 $.
-- -----------------------------------------------------------------------------
INSERT INTO tblMesureCourbe VALUES
  --id mes  nat   mar  tar   src   limit    eM      eB  aM      aB  lvl     lvlB    fix fixB pct uni uniB uX uY
  (1,  30,  NULL, 1,   NULL, NULL, 5000,    0.0175, 0,  0.0175, 0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (2,  30,  NULL, 1,   NULL, NULL, 15000,   0.02,   0,  0.02,   0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (3,  30,  NULL, 1,   NULL, NULL, 999999,  0.025,  0,  0.025,  0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (4,  30,  NULL, 2,   NULL, NULL, 5000,    0.03,   0,  0.03,   0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (5,  30,  NULL, 2,   NULL, NULL, 15000,   0.035,  0,  0.035,  0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (6,  30,  NULL, 2,   NULL, NULL, 999999,  0.04,   0,  0.04,   0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (7,  30,  NULL, 3,   NULL, NULL, 5000,    0.0175, 0,  0.0175, 0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (8,  30,  NULL, 3,   NULL, NULL, 15000,   0.02,   0,  0.02,   0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (9,  30,  NULL, 3,   NULL, NULL, 999999,  0.025,  0,  0.025,  0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (10, 34,  NULL, 1,   NULL, NULL, 999999,  0.02,   0,  0.02,   0,  0.0625, 0.075,  0,  0,   100, 0, 0,   0, 0),
  (11, 34,  NULL, 2,   NULL, NULL, 999999,  0.035,  0,  0.035,  0,  0.0625, 0.075,  0,  0,   100, 0, 0,   0, 0),
  (12, 34,  NULL, 3,   NULL, NULL, 999999,  0.02,   0,  0.02,   0,  0.0625, 0.075,  0,  0,   100, 0, 0,   0, 0),
  (13, 25,  NULL, 1,   NULL, NULL, 999999,  4300,   0,  4300,   0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (14, 25,  NULL, 2,   NULL, NULL, 999999,  4300,   0,  4300,   0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (15, 25,  NULL, 3,   NULL, NULL, 999999,  4300,   0,  4300,   0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (16, 29,  NULL, 1,   NULL, NULL, 999999,  4300,   0,  4300,   0,  0.0625, 0.075,  0,  0,   100, 0, 0,   0, 0),
  (17, 29,  NULL, 2,   NULL, NULL, 999999,  4300,   0,  4300,   0,  0.0625, 0.075,  0,  0,   100, 0, 0,   0, 0),
  (18, 29,  NULL, 3,   NULL, NULL, 999999,  4300,   0,  4300,   0,  0.0625, 0.075,  0,  0,   100, 0, 0,   0, 0);

INSERT INTO tblMesureCourbePuissance VALUES
  --id mes  nat   mar  tar   src   limit    M         B  lvl lvlB fix fixB pct uni uniB uX uY
  (1,  30,  NULL, 1,   NULL, NULL, 999999,  0.000005, 0, 40, 50,  0,  0,   100, 0, 0,   0, 0),
  (2,  30,  NULL, 2,   NULL, NULL, 999999,  0.000005, 0, 40, 50,  0,  0,   100, 0, 0,   0, 0),
  (3,  30,  NULL, 3,   NULL, NULL, 999999,  0.000005, 0, 40, 50,  0,  0,   100, 0, 0,   0, 0),
  (4,  34,  NULL, 1,   NULL, NULL, 999999,  0.000005, 0, 40, 50,  0,  0,   100, 0, 0,   0, 0),
  (5,  34,  NULL, 2,   NULL, NULL, 999999,  0.000005, 0, 40, 50,  0,  0,   100, 0, 0,   0, 0),
  (6,  34,  NULL, 3,   NULL, NULL, 999999,  0.000005, 0, 40, 50,  0,  0,   100, 0, 0,   0, 0),
  (7,  25,  NULL, 1,   NULL, NULL, 999999,  1,        0, 40, 50,  0,  0,   100, 0, 0,   0, 0),
  (8,  25,  NULL, 2,   NULL, NULL, 999999,  1,        0, 40, 50,  0,  0,   100, 0, 0,   0, 0),
  (9,  25,  NULL, 3,   NULL, NULL, 999999,  1,        0, 40, 50,  0,  0,   100, 0, 0,   0, 0),
  (10, 29,  NULL, 1,   NULL, NULL, 999999,  1,        0, 40, 50,  0,  0,   100, 0, 0,   0, 0),
  (11, 29,  NULL, 2,   NULL, NULL, 999999,  1,        0, 40, 50,  0,  0,   100, 0, 0,   0, 0),
  (12, 29,  NULL, 3,   NULL, NULL, 999999,  1,        0, 40, 50,  0,  0,   100, 0, 0,   0, 0);

-- -----------------------------------------------------------------------------
-- Lighting, agricultural (309 to 312, market 4) and horticultural (263, 268).
-- Tariff 14 buildings are looked up as tariff 13 and so reach row 20, which
-- overrides the general row 21 of 309 by its smaller limit (999998).
--  B3 (agricultural, tariff 14), 309, X 6000 lm, Y 50 → row 20:
--     6000·0.04·50 = 12000 kWh; level 0.0625 → 750.00 $; power row 13:
--     trunc(6000·0.000005·50 = 1.5) = 1 kW · 40 → 40.00 $. Total 790.00 $.
--  The same with tariff 11 (bonus) → row 21: 12000 kWh, bonus 0.0625 →
--     750.00 $; with tariff 12 (not bonus) → row 21: 0.05 → 600.00 $.
-- 263 is for agricultural buildings (greenhouses); 268 (indoor farming) for
-- every market, and has no power curve (its power computation finds no row).
-- -----------------------------------------------------------------------------
INSERT INTO tblMesureCourbe VALUES
  --id mes  nat   mar  tar   src   limit    eM      eB  aM      aB  lvl     lvlB    fix fixB pct uni uniB uX uY
  (20, 309, NULL, 4,   13,   NULL, 999998,  0.04,   0,  0.04,   0,  0.0625, 0.075,  0,  0,   100, 0, 0,   0, 0),
  (21, 309, NULL, 4,   NULL, NULL, 999999,  0.04,   0,  0.04,   0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (22, 311, NULL, 4,   NULL, NULL, 999999,  0.045,  0,  0.045,  0,  0.0625, 0.075,  0,  0,   100, 0, 0,   0, 0),
  (23, 310, NULL, 4,   NULL, NULL, 999999,  4300,   0,  4300,   0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (24, 312, NULL, 4,   NULL, NULL, 999999,  4300,   0,  4300,   0,  0.0625, 0.075,  0,  0,   100, 0, 0,   0, 0),
  (25, 263, NULL, 4,   NULL, NULL, 999999,  4500,   0,  4500,   0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (26, 268, NULL, 0,   NULL, NULL, 999999,  6000,   0,  6000,   0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0);

INSERT INTO tblMesureCourbePuissance VALUES
  --id mes  nat   mar  tar   src   limit    M         B  lvl lvlB fix fixB pct uni uniB uX uY
  (13, 309, NULL, 4,   NULL, NULL, 999999,  0.000005, 0, 40, 50,  0,  0,   100, 0, 0,   0, 0),
  (14, 311, NULL, 4,   NULL, NULL, 999999,  0.000005, 0, 40, 50,  0,  0,   100, 0, 0,   0, 0),
  (15, 310, NULL, 4,   NULL, NULL, 999999,  1,        0, 40, 50,  0,  0,   100, 0, 0,   0, 0),
  (16, 312, NULL, 4,   NULL, NULL, 999999,  1,        0, 40, 50,  0,  0,   100, 0, 0,   0, 0),
  (17, 263, NULL, 4,   NULL, NULL, 999999,  1,        0, 40, 50,  0,  0,   100, 0, 0,   0, 0);

-- -----------------------------------------------------------------------------
-- Lighting controls (40, 41): general rows.
--  B1, 40, X 120 luminaires → 120·90 = 10800 kWh, bonus 0.0625 → 675.00 $.
-- -----------------------------------------------------------------------------
INSERT INTO tblMesureCourbe VALUES
  --id mes  nat   mar  tar   src   limit    eM      eB  aM      aB  lvl     lvlB    fix fixB pct uni uniB uX uY
  (30, 40,  NULL, NULL, NULL, NULL, 999999, 90,     0,  90,     0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (31, 41,  NULL, NULL, NULL, NULL, 999999, 8,      0,  8,      0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0);

-- -----------------------------------------------------------------------------
-- Heat pumps 314 and 315: nature-specific energy rows (a new building's
-- reference is already efficient). P1 gives a gain and, for 502, a dollar
-- factor of 0.80.
--  B1 (existing), 314, X 36000 btu/h, P 501 → row 40: 36000·0.12 = 4320 kWh,
--     bonus 0.0625 → 270.00 $; power row 20: trunc(36000·0.00005 = 1.8) =
--     1 kW · 60 → 60.00 $. Total 330.00 $.
--  B4 (new), same → row 41: 2880 kWh · 0.0625 → 180.00 $; 1 kW · 60 →
--     60.00 $. Total 240.00 $.
--  B5 (existing, not bonus), 314, X 36000, P 502 (gain 0.7, dollars 0.8) →
--     trunc(36000·0.12·0.7) = 3024 kWh · (0.05·0.8) → 120.96 $; power
--     trunc(1.8·0.7 = 1.26) = 1 kW · (50·0.8) → 40.00 $. Total 160.96 $.
--  315 also has a peak (GDP) row: B1, X 36000, P 501 → trunc(3.6) = 3 kW at
--     the peak · 36 (bonus) → 108.00 $.
-- -----------------------------------------------------------------------------
INSERT INTO tblMesureCourbe VALUES
  --id mes  nat   mar  tar   src   limit    eM      eB  aM      aB  lvl     lvlB    fix fixB pct uni uniB uX uY
  (40, 314, 2,    NULL, NULL, NULL, 999999, 0.12,   0,  0.12,   0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (41, 314, 1,    NULL, NULL, NULL, 999999, 0.08,   0,  0.08,   0,  0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (42, 315, 2,    NULL, NULL, NULL, 999999, 0.15,   0,  0.15,   0,  0.0625, 0.075,  0,  0,   100, 0, 0,   0, 0),
  (43, 315, 1,    NULL, NULL, NULL, 999999, 0.10,   0,  0.10,   0,  0.0625, 0.075,  0,  0,   100, 0, 0,   0, 0);

INSERT INTO tblMesureCourbePuissance VALUES
  --id mes  nat   mar  tar   src   limit    M         B  lvl lvlB fix fixB pct uni uniB uX uY
  (20, 314, NULL, NULL, NULL, NULL, 999999, 0.00005,  0, 50, 60,  0,  0,   100, 0, 0,   0, 0),
  (21, 315, NULL, NULL, NULL, NULL, 999999, 0.0001,   0, 50, 60,  0,  0,   100, 0, 0,   0, 0);

INSERT INTO tblMesureCourbePuissanceGDP VALUES
  --id mes  nat   mar  tar   src   limit    M         B  lvl lvlB fix fixB pct uni uniB uX uY
  (1,  315, NULL, NULL, NULL, NULL, 999999, 0.0001,   0, 30, 36,  0,  0,   100, 0, 0,   0, 0);

-- -----------------------------------------------------------------------------
-- Heating and hot water (210 to 215).
--  210 carries a fixed support of 500 $ (750 $ bonus) at 100 %.
--  214 carries a unit support of 300 $ (350 $ bonus) with no multiple flag:
--     the multiple is 1. B1, X 300 L → 1800 kWh · 0.0625 → 112.50 $ + unit
--     350.00 $ → 462.50 $. In a multi-source building (B2) S3 applies:
--     X 300 L, S 702 (0.60) → 1080 kWh · 0.05 → 54.00 $ + 300.00 $ →
--     354.00 $.
-- -----------------------------------------------------------------------------
INSERT INTO tblMesureCourbe VALUES
  --id mes  nat   mar  tar   src   limit    eM      eB  aM      aB  lvl     lvlB    fix fixB pct uni uniB uX uY
  (50, 210, NULL, NULL, NULL, NULL, 999999, 1500,   0,  1500,   0,  0.05,   0.0625, 500, 750, 100, 0,   0,   0, 0),
  (51, 211, NULL, NULL, NULL, NULL, 999999, 2500,   0,  2500,   0,  0.05,   0.0625, 0,   0,   100, 0,   0,   0, 0),
  (52, 213, NULL, NULL, NULL, NULL, 999999, 200,    0,  200,    0,  0.05,   0.0625, 0,   0,   100, 0,   0,   0, 0),
  (53, 214, NULL, NULL, NULL, NULL, 999999, 6,      0,  6,      0,  0.05,   0.0625, 0,   0,   100, 300, 350, 0, 0),
  (54, 215, NULL, NULL, NULL, NULL, 999999, 3000,   0,  3000,   0,  0.05,   0.0625, 0,   0,   100, 0,   0,   0, 0);

INSERT INTO tblMesureCourbePuissance VALUES
  --id mes  nat   mar  tar   src   limit    M         B  lvl lvlB fix fixB pct uni uniB uX uY
  (30, 210, NULL, NULL, NULL, NULL, 999999, 0.5,      0, 50, 60,  0,  0,   100, 0, 0,   0, 0);

-- -----------------------------------------------------------------------------
-- Ventilation (220 to 222).
-- 220 has source-specific rows: electricity (1) and multi-source (3, where S1
-- also applies); a fuel-heated building (source 2) is not offered it.
--  B1 (electricity), 220, X 2000 l/s, K 2901 → row 60: 2000·100 = 200000 kWh
--     · 0.0625 → 12500.00 $; power row 40: 2000·0.02 = 40 kW · 60 →
--     2400.00 $. Total 14900.00 $.
--  B2 (multi-source), X 2000, S 804 (0.60), K 2901 → row 61:
--     2000·90·0.6 = 108000 kWh · 0.05 → 5400.00 $; power row 41:
--     trunc(2000·0.018·0.6 = 21.6) = 21 kW · 50 → 1050.00 $. Total 6450.00 $.
-- 222: unit support per metre of hood (× X) at 75 %, times the K dollar
-- factor; a K factor of 0 (2401) is skipped.
--  B1, 222, X 4 m, K 2402 (gain 1.2, dollars 1.25) → 4·3000·1.2 = 14400 kWh
--     · (0.0625·1.25) → 1125.00 $; unit 500·4·75/100 = 1500 · 1.25 →
--     1875.00 $. Total 3000.00 $.
--  B2, 222, X 4 m, K 2401 (gain 1.0, dollars 0: skipped) → 12000 kWh · 0.05
--     → 600.00 $; unit 400·4·0.75 = 1200.00 $. Total 1800.00 $.
-- -----------------------------------------------------------------------------
INSERT INTO tblMesureCourbe VALUES
  --id mes  nat   mar  tar   src   limit    eM      eB  aM      aB  lvl     lvlB    fix fixB pct uni uniB uX uY
  (60, 220, NULL, NULL, NULL, 1,    999999, 100,    0,  100,    0,  0.05,   0.0625, 0,  0,   100, 0,   0,   0, 0),
  (61, 220, NULL, NULL, NULL, 3,    999999, 90,     0,  90,     0,  0.05,   0.0625, 0,  0,   100, 0,   0,   0, 0),
  (62, 221, NULL, NULL, NULL, NULL, 999999, 10,     0,  10,     0,  0.05,   0.0625, 0,  0,   100, 0,   0,   0, 0),
  (63, 222, NULL, NULL, NULL, NULL, 999999, 3000,   0,  3000,   0,  0.05,   0.0625, 0,  0,   75,  400, 500, 1, 0);

INSERT INTO tblMesureCourbePuissance VALUES
  --id mes  nat   mar  tar   src   limit    M         B  lvl lvlB fix fixB pct uni uniB uX uY
  (40, 220, NULL, NULL, NULL, 1,    999999, 0.02,     0, 50, 60,  0,  0,   100, 0, 0,   0, 0),
  (41, 220, NULL, NULL, NULL, 3,    999999, 0.018,    0, 50, 60,  0,  0,   100, 0, 0,   0, 0);

-- -----------------------------------------------------------------------------
-- Air conditioning and chillers (230 to 232).
-- 230 shows the half-up rounding of an amount:
--  B1, 230, X 21 tonnes, Z 1303 (1.0) → 21·150 = 3150 kWh · 0.0625 =
--     196.875 → 196.88 $; power trunc(21·0.1 = 2.1) = 2 kW · 60 → 120.00 $.
--     Total 316.88 $.
-- 232: savings start above a COP of 2.5 (negative intercept); the catalogue
-- bounds (COP 3 to 8) keep the result positive.
--  B2, 232, X 4 (COP), Y 3 units → (4·2000 − 5000)·3 = 9000 kWh · 0.05 →
--     450.00 $.
-- -----------------------------------------------------------------------------
INSERT INTO tblMesureCourbe VALUES
  --id mes  nat   mar  tar   src   limit    eM      eB     aM      aB     lvl     lvlB    fix fixB pct uni uniB uX uY
  (70, 230, NULL, NULL, NULL, NULL, 999999, 150,    0,     150,    0,     0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (71, 231, NULL, NULL, NULL, NULL, 999999, 1500,   0,     1500,   0,     0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0),
  (72, 232, NULL, NULL, NULL, NULL, 999999, 2000,   -5000, 2000,   -5000, 0.05,   0.0625, 0,  0,   100, 0, 0,   0, 0);

INSERT INTO tblMesureCourbePuissance VALUES
  --id mes  nat   mar  tar   src   limit    M         B  lvl lvlB fix fixB pct uni uniB uX uY
  (50, 230, NULL, NULL, NULL, NULL, 999999, 0.1,      0, 50, 60,  0,  0,   100, 0, 0,   0, 0);

-- -----------------------------------------------------------------------------
-- Controls and optimisation (240 to 242).
-- 240 is the threshold measure: its only row (all four selection columns
-- NULL) matches every building; no support per kWh, a unit support of 25 $
-- per thermostat (50 $ bonus) at 100 %, multiplied by X. No power row.
--  B3 (agricultural programme, threshold 100.00): X 4 → 100.00 $.
--  B1 (every building bonus, threshold 500.00): X 10 → 500.00 $.
--  B2 (not bonus, threshold 2,500.00): X 100 → 2500.00 $.
--  Each thermostat saves 150 kWh (electric and admissible).
-- 241: fixed support 5000 $ (6000 $ bonus) at 50 %, plus 0.05 $/kWh.
--  B5 (existing), 241, X 10000 m², Z 201 (1.00) → 100000 kWh · 0.05 →
--     5000.00 $ + fixed 2500 $ → 7500.00 $.
--  B4 (new, bonus), X 10000, Z 201 (0.80 for a new building) → 80000 kWh ·
--     0.0625 → 5000.00 $ + fixed 3000 $ → 8000.00 $.
-- 242: only a fixed-support row, for existing buildings: offered there, and
-- its three computations find no row (savings and support 0, developer log).
-- -----------------------------------------------------------------------------
INSERT INTO tblMesureCourbe VALUES
  --id mes  nat   mar  tar   src   limit    eM      eB  aM      aB  lvl     lvlB    fix   fixB  pct uni uniB uX uY
  (80, 240, NULL, NULL, NULL, NULL, 999999, 150,    0,  150,    0,  0,      0,      0,    0,    100, 25, 50, 1, 0),
  (81, 241, NULL, NULL, NULL, NULL, 999999, 10,     0,  10,     0,  0.05,   0.0625, 5000, 6000, 50,  0,  0,  0, 0);

INSERT INTO tblMesureCourbeAppuiFixe VALUES
  --id mes  nat mar   tar   src
  (1,  242, 2,  NULL, NULL, NULL);

-- -----------------------------------------------------------------------------
-- Motors (300, 301) and drives (320; 620 is its duplicate entry).
-- 300: X = motor power in kW (list 17), by range. The first range (up to
-- 1 kW) has a negative intercept: for a 1 HP motor (0.75 kW) both lines give
-- a negative result, which the calculation replaces by 0 (developer log).
--  B2, 300, X 0.75 (1701), Y 4, K 302 → energy 0.75·100 − 150 < 0 → 0 kWh;
--     power 0.75·0.02 − 0.05 < 0 → 0 kW; total 0 $.
--  B2, 300, X 18.6 (1704), Y 4, K 304 (gain 2.0, dollars 1.10) → row 101
--     (limit 50): 18.6·120·4·2 = 17856 kWh · (0.05·1.10) → 982.08 $; power
--     row 111: trunc(18.6·0.05·4·2 = 7.44) = 7 kW · (50·1.10) → 385.00 $.
--     Total 1367.08 $.
-- 301: unit support per watt, multiplied by X and by Y.
--  B2, 301, X 200 W, Y 10 → 200·1.8·10 = 3600 kWh · 0.05 → 180.00 $; unit
--     0.25·200·10 = 500.00 $. Total 680.00 $.
-- 320: ranges of limits 10, 50, 200 and 1000 kW, every selection column 0;
-- the admissible line of the second range is below the electric one.
--  B2, 320, X 20 kW, Z 303 (1.5) → row 104 (limit 50): electric
--     20·1200·1.5 = 36000 kWh, admissible 20·1000·1.5 = 30000 kWh · 0.05 →
--     1500.00 $; power row 112: 20·0.4·1.5 = 12 kW · 50 → 600.00 $.
--     Total 2100.00 $.
--  B1 (bonus), same inputs → 30000 · 0.0625 → 1875.00 $; 12 · 60 →
--     720.00 $. Total 2595.00 $.
--  X 10 kW (the key equals the limit) → row 103; X 1000 → row 106; a key
--  above 1000 finds no row (savings 0, developer log).
-- -----------------------------------------------------------------------------
INSERT INTO tblMesureCourbe VALUES
  --id  mes  nat mar tar src limit   eM    eB    aM    aB    lvl   lvlB    fix fixB pct uni   uniB  uX uY
  (100, 300, 0,  0,  0,  0,  1,      100,  -150, 100,  -150, 0.05, 0.0625, 0,  0,   100, 0,    0,    0, 0),
  (101, 300, 0,  0,  0,  0,  50,     120,  0,    120,  0,    0.05, 0.0625, 0,  0,   100, 0,    0,    0, 0),
  (102, 300, 0,  0,  0,  0,  999999, 100,  0,    100,  0,    0.05, 0.0625, 0,  0,   100, 0,    0,    0, 0),
  (107, 301, 0,  0,  0,  0,  999999, 1.8,  0,    1.8,  0,    0.05, 0.0625, 0,  0,   100, 0.25, 0.30, 1, 1),
  (103, 320, 0,  0,  0,  0,  10,     1000, 0,    1000, 0,    0.05, 0.0625, 0,  0,   100, 0,    0,    0, 0),
  (104, 320, 0,  0,  0,  0,  50,     1200, 0,    1000, 0,    0.05, 0.0625, 0,  0,   100, 0,    0,    0, 0),
  (105, 320, 0,  0,  0,  0,  200,    1400, 0,    1200, 0,    0.05, 0.0625, 0,  0,   100, 0,    0,    0, 0),
  (106, 320, 0,  0,  0,  0,  1000,   1500, 0,    1300, 0,    0.05, 0.0625, 0,  0,   100, 0,    0,    0, 0);

INSERT INTO tblMesureCourbePuissance VALUES
  --id  mes  nat mar tar src limit   M     B      lvl lvlB fix fixB pct uni uniB uX uY
  (110, 300, 0,  0,  0,  0,  1,      0.02, -0.05, 50, 60,  0,  0,   100, 0, 0,   0, 0),
  (111, 300, 0,  0,  0,  0,  999999, 0.05, 0,     50, 60,  0,  0,   100, 0, 0,   0, 0),
  (112, 320, 0,  0,  0,  0,  1000,   0.4,  0,     50, 60,  0,  0,   100, 0, 0,   0, 0);

-- -----------------------------------------------------------------------------
-- Compressed air (400, 401, 403).
-- 403: fixed supports at 33 % on both the energy and the power rows; the
-- measure's fixed support is their sum truncated to whole dollars.
--  B2 (multi-source), 403, X 50 kW, S 901 (1.0), Z 402 (1.1) → energy
--     50·2000·1.1 = 110000 kWh · 0.05 → 5500.00 $; power trunc(50·0.3·1.1 =
--     16.5) = 16 kW · 50 → 800.00 $; fixed trunc(1250·0.33 + 100·0.33 =
--     412.5 + 33) = 445 $. Total 6745.00 $.
--  B1 (bonus, S not asked), X 50, Z 402 → 110000 · 0.0625 → 6875.00 $;
--     16 kW · 60 → 960.00 $; fixed trunc(495 + 39.6) = 534 $. Total
--     8369.00 $.
-- -----------------------------------------------------------------------------
INSERT INTO tblMesureCourbe VALUES
  --id  mes  nat   mar   tar   src   limit   eM    eB aM    aB lvl   lvlB    fix   fixB  pct uni uniB uX uY
  (130, 400, NULL, NULL, NULL, NULL, 999999, 200,  0, 200,  0, 0.05, 0.0625, 0,    0,    100, 0,  0,   0, 0),
  (131, 401, NULL, NULL, NULL, NULL, 999999, 50,   0, 50,   0, 0.05, 0.0625, 0,    0,    100, 0,  0,   0, 0),
  (132, 403, NULL, NULL, NULL, NULL, 999999, 2000, 0, 2000, 0, 0.05, 0.0625, 1250, 1500, 33,  0,  0,   0, 0);

INSERT INTO tblMesureCourbePuissance VALUES
  --id  mes  nat   mar   tar   src   limit   M     B  lvl lvlB fix  fixB pct uni uniB uX uY
  (130, 400, NULL, NULL, NULL, NULL, 999999, 0.03, 0, 50, 60,  0,   0,   100, 0, 0,   0, 0),
  (131, 403, NULL, NULL, NULL, NULL, 999999, 0.3,  0, 50, 60,  100, 120, 33,  0, 0,   0, 0);

-- -----------------------------------------------------------------------------
-- Refrigeration (500 to 521).
-- 501: X = minimum condensing temperature (list 16) on a falling line, times
-- Z6 (TR). B1, X 10 °C, Z 20 TR → (600 − 10·20)·20 = 8000 kWh · 0.0625 →
-- 500.00 $.
-- 502: unit support per litre (× X × Y), truncated to the cent in the total.
--  B2, 502, X 425 L, Y 1 → 510 kWh · 0.05 → 25.50 $; unit 0.125·425 =
--     53.125 → 53.12 $. Total 78.62 $.
-- 510: Y2 is the number of ice sheets with a search factor of the same
-- number, so the curve is looked up by capacity per sheet (ranges up to 40,
-- up to 80, above) and the intercept counts once per sheet.
--  B5, 510, X 120 TR, Y 1902 (2 sheets, factor 2) → key 60 → row 151:
--     (120·140 + 2500·2)·2 = 43600 kWh · 0.05 → 2180.00 $; power row 150:
--     120·0.2·2 = 48 kW · 50 → 2400.00 $. Total 4580.00 $.
--  The same with 1 sheet (1901) → key 120 → row 152: 120·130 + 2500 = 18100
--     kWh · 0.05 → 905.00 $; 24 kW → 1200.00 $.
-- -----------------------------------------------------------------------------
INSERT INTO tblMesureCourbe VALUES
  --id  mes  nat   mar   tar   src   limit   eM      eB    aM      aB    lvl   lvlB    fix fixB pct uni    uniB  uX uY
  (140, 500, NULL, NULL, NULL, NULL, 999999, 2500,   0,    2500,   0,    0.05, 0.0625, 0,  0,   100, 0,     0,    0, 0),
  (141, 501, NULL, NULL, NULL, NULL, 999999, -20,    600,  -20,    600,  0.05, 0.0625, 0,  0,   100, 0,     0,    0, 0),
  (142, 502, NULL, NULL, NULL, NULL, 999999, 1.2,    0,    1.2,    0,    0.05, 0.0625, 0,  0,   100, 0.125, 0.15, 1, 1),
  (150, 510, NULL, NULL, NULL, NULL, 40,     150,    2500, 150,    2500, 0.05, 0.0625, 0,  0,   100, 0,     0,    0, 0),
  (151, 510, NULL, NULL, NULL, NULL, 80,     140,    2500, 140,    2500, 0.05, 0.0625, 0,  0,   100, 0,     0,    0, 0),
  (152, 510, NULL, NULL, NULL, NULL, 999999, 130,    2500, 130,    2500, 0.05, 0.0625, 0,  0,   100, 0,     0,    0, 0),
  (153, 511, NULL, NULL, NULL, NULL, 999999, 40000,  0,    40000,  0,    0.05, 0.0625, 0,  0,   100, 0,     0,    0, 0),
  (154, 512, NULL, NULL, NULL, NULL, 999999, 25000,  0,    25000,  0,    0.05, 0.0625, 0,  0,   100, 0,     0,    0, 0),
  (160, 520, NULL, NULL, NULL, NULL, 999999, -10000, 12000, -10000, 12000, 0.05, 0.0625, 0, 0,  100, 0,     0,    0, 0),
  (161, 521, NULL, NULL, NULL, NULL, 999999, 1000,   0,    1000,   0,    0.05, 0.0625, 0,  0,   100, 0,     0,    0, 0);

INSERT INTO tblMesureCourbePuissance VALUES
  --id  mes  nat   mar   tar   src   limit   M    B  lvl lvlB fix fixB pct uni uniB uX uY
  (140, 500, NULL, NULL, NULL, NULL, 999999, 0.2, 0, 50, 60,  0,  0,   100, 0, 0,   0, 0),
  (150, 510, NULL, NULL, NULL, NULL, 999999, 0.2, 0, 50, 60,  0,  0,   100, 0, 0,   0, 0);

-- -----------------------------------------------------------------------------
-- Agricultural building fans (610, agricultural market only; excluded from
-- the incentive remuneration, so left out of the incentive base).
--  B3, 610, X 36 in, Y 10 → 36·30·10 = 10800 kWh · 0.05 → 540.00 $.
-- -----------------------------------------------------------------------------
INSERT INTO tblMesureCourbe VALUES
  --id  mes  nat   mar tar   src   limit   eM  eB aM  aB lvl   lvlB    fix fixB pct uni uniB uX uY
  (180, 610, NULL, 4,  NULL, NULL, 999999, 30, 0, 30, 0, 0.05, 0.0625, 0,  0,   100, 0,  0,   0, 0);

-- -----------------------------------------------------------------------------
-- Thermal storage and peak management (700 to 702). None of them saves
-- energy: their energy computation finds no row.
-- 700: power and peak rows, general; the power row carries a unit support
-- per kWh of storage (× X) at 50 %.
--  B2, 700, X 500 kWh, Z 1402 (1.0), K 2501 (1.0) → power 500·0.05 = 25 kW
--     · 50 → 1250.00 $, unit 4·500·0.5 = 1000.00 $; peak 500·0.08 = 40 kW
--     · 30 → 1200.00 $. Total 3450.00 $.
-- 701: power rows for the power-billed tariffs only (13, which tariff 14
-- reaches, 12 and 2); tariff G buildings are not offered it. For tariff 13 a
-- first range up to 1000 kW.
--  B3 (tariff 14), 701, X 2000 kW, Y 2301 (factor 1) → key 2000 → row 201:
--     2000·0.05 = 100 kW · 40 → 4000.00 $.
--  B3, X 2000, Y 2304 (search factor 0) → key 0 → row 200:
--     2000·0.06 = 120 kW · 40 → 4800.00 $.
-- 702: peak rows for tariff 13 only. Its unit support (250 $) and fixed
-- support (1000 $) are not part of the measure's total support; the unit one
-- counts in its peak-power total only.
--  B2, 702, X 2201 (1.0), Y 150 kW, Z 1501 (1.0) → 150 kW at the peak · 50 →
--     7500.00 $; peak total with its unit support 7750.00 $; total 7500.00 $.
--  With Z 1502 (another supplier, 0.0) → 0 kW, total 0 $ (the peak total
--     still shows the 250 $ unit support, which does not depend on savings).
-- -----------------------------------------------------------------------------
INSERT INTO tblMesureCourbePuissance VALUES
  --id  mes  nat   mar   tar   src   limit   M     B  lvl lvlB fix fixB pct uni uniB uX uY
  (190, 700, NULL, NULL, NULL, NULL, 999999, 0.05, 0, 50, 60,  0,  0,   50,  4,  5,   1, 0),
  (200, 701, NULL, NULL, 13,   NULL, 1000,   0.06, 0, 40, 50,  0,  0,   100, 0,  0,   0, 0),
  (201, 701, NULL, NULL, 13,   NULL, 999999, 0.05, 0, 40, 50,  0,  0,   100, 0,  0,   0, 0),
  (202, 701, NULL, NULL, 12,   NULL, 999999, 0.04, 0, 40, 50,  0,  0,   100, 0,  0,   0, 0),
  (203, 701, NULL, NULL, 2,    NULL, 999999, 0.03, 0, 40, 50,  0,  0,   100, 0,  0,   0, 0);

INSERT INTO tblMesureCourbePuissanceGDP VALUES
  --id  mes  nat   mar   tar   src   limit   M     B  lvl lvlB fix   fixB  pct uni  uniB uX uY
  (10,  700, NULL, NULL, NULL, NULL, 999999, 0.08, 0, 30, 36,  0,    0,    100, 0,   0,   0, 0),
  (20,  702, NULL, NULL, 13,   NULL, 999999, 1,    0, 50, 60,  1000, 1000, 100, 250, 250, 0, 0);

-- -----------------------------------------------------------------------------
-- Retired measure 900 (not loaded): its row stays for the record and is
-- never queried. 800 (A4) and 801 have no curve at all.
-- -----------------------------------------------------------------------------
INSERT INTO tblMesureCourbe VALUES
  --id  mes  nat   mar   tar   src   limit   eM eB aM aB lvl   lvlB    fix fixB pct uni uniB uX uY
  (900, 900, NULL, NULL, NULL, NULL, 999999, 20, 0, 20, 0, 0.05, 0.0625, 0,  0,   100, 0,  0,   0, 0);

-- -----------------------------------------------------------------------------
-- Rich-text templates (read only by the template queries): the validation
-- points of measure 30, and the template of vocation 201 ("Bureaux", list 2).
-- -----------------------------------------------------------------------------
CREATE TABLE tblMesuresTemplates (
  MesuresTemplates_MesureID INTEGER NOT NULL,
  MesuresTemplates_RTF      TEXT NULL
);
INSERT INTO tblMesuresTemplates VALUES
  (30, '{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Segoe UI;}}\f0\fs20 Points de validation :\par - fiche technique du luminaire portant le code DLC\par - facture d''achat d\''e9taill\''e9e\par - photos avant et apr\''e8s les travaux\par}');

CREATE TABLE tblVocationTemplate (
  vocationTemplate_ID  INTEGER NOT NULL,
  VocationTemplate_RTF TEXT NULL
);
INSERT INTO tblVocationTemplate VALUES
  (201, '{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Segoe UI;}}\f0\fs20 Vocation : bureaux\par Heures d''occupation types : 50 h par semaine\par}');
